// Replacing a file on disk: what survives, what is refused, what is left.

#include <chrono>
#include <climits>
#include <grp.h>
#include <sys/file.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/system.h"
#include "support/child_guard.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tovela::sys::AtomicTempName;
using tovela::sys::WriteFileAtomically;

// Owner uid for the files that the foreign rows plant, and for the links owned by Other in the
// sticky-folder test; it differs from the runner's uid, from kUser and from kFolderOwner.
const uid_t kForeignUid = 12345;

// Masks with 07777, so the setuid, setgid and sticky bits count along with the permissions. stat
// follows links, so for a link this gives its target's mode. A failed stat gives 0, which the rows
// also use to mean "not checked".
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Sorted, so a comparison with an expected list does not depend on the order in which the
// directory is read. directory_iterator never lists "." or "..".
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomically, RespectsTheFileItReplaces)
{
    // One scenario per row: setUp plants what stands at dir/f, and the rest of the fields say what
    // the save must report and leave behind.
    struct Row {
        const char* name;
        std::function<void(const TempFolder&)> setUp;  // prepares dir/f (and more)
        mode_t umask;
        // The row needs chown to another uid, which an ordinary user may not do, so it runs only
        // as root.
        bool rootOnly;
        bool ok;
        const char* content;               // of the file finally behind dir/f
        mode_t mode;                       // of that file; 0: not checked
        std::vector<std::string> entries;  // of dir/ afterwards, sorted
    };
    // Returns a setUp that leaves an existing regular dir/f holding "old" with the given mode.
    const auto existing = [](mode_t mode) {
        return [mode](const TempFolder& t) {
            WriteFile(t / "dir/f", "old");
            chmod((t / "dir/f").c_str(), mode);
        };
    };
    // Like existing, but the file also belongs to kForeignUid. The test runs as root here, so the
    // refusal of 0644 and the acceptance of 0666 come from the file's mode, not from what the
    // runner may do.
    const auto foreign = [](mode_t mode) {
        return [mode](const TempFolder& t) {
            WriteFile(t / "dir/f", "old");
            ASSERT_EQ(chown((t / "dir/f").c_str(), kForeignUid, kForeignUid), 0);
            chmod((t / "dir/f").c_str(), mode);
        };
    };
    // clang-format off
    const Row rows[] = {
        {"new file, umask 022", nullptr, 022, false, true, "new", 0644, {"f"}},
        {"new file, umask 077", nullptr, 077, false, true, "new", 0600, {"f"}},
        {"new file, umask 027", nullptr, 027, false, true, "new", 0640, {"f"}},
        {"existing 0640 keeps its mode", existing(0640), 022, false, true, "new", 0640, {"f"}},
        {"existing 0666 keeps its mode under umask 077", existing(0666), 077, false, true, "new", 0666, {"f"}},
        {"read-only 0444 is refused", existing(0444), 022, false, false, "old", 0444, {"f"}},
        {"foreign 0644 is refused", foreign(0644), 022, true, false, "old", 0644, {"f"}},
        {"foreign 0666 is replaced, owner kept", foreign(0666), 022, true, true, "new", 0666, {"f"}},
        {"symbolic link: its target is replaced",
         [](const TempFolder& t) {
             // The relative target "../elsewhere/real" is resolved from dir/, where the link
             // lives, not from the current folder.
             WriteFile(t / "elsewhere/real", "old");
             chmod((t / "elsewhere/real").c_str(), 0600);
             fs::create_directories(t / "dir");
             fs::create_symlink("../elsewhere/real", t / "dir/f");
         },
         022, false, true, "new", 0600, {"f"}},
        {"chain of links to a read-only file is refused",
         [](const TempFolder& t) {
             // Two hops: dir/f leads to dir/g, which leads to an absolute path. The refusal is
             // decided by the read-only file at the end of the chain, and both links must survive.
             WriteFile(t / "elsewhere/real", "old");
             chmod((t / "elsewhere/real").c_str(), 0444);
             fs::create_directories(t / "dir");
             fs::create_symlink(t / "elsewhere/real", t / "dir/g");
             fs::create_symlink("g", t / "dir/f");
         },
         022, false, false, "old", 0444, {"f", "g"}},
        {"dangling link: its target is created",
         [](const TempFolder& t) {
             // The target's folder exists but the file does not, so the save creates it. The new
             // file gets umask 022 applied to 0666, which is 0644.
             fs::create_directories(t / "dir");
             fs::create_directories(t / "elsewhere");
             fs::create_symlink(t / "elsewhere/real", t / "dir/f");
         },
         022, false, true, "new", 0644, {"f"}},
        {"link loop is refused",
         [](const TempFolder& t) {
             // The link points at itself. content and mode stay unchecked, since any read through
             // this path would fail.
             fs::create_directories(t / "dir");
             fs::create_symlink("f", t / "dir/f");
         },
         022, false, false, nullptr, 0, {"f"}},
        {"temporary left by a killed save is removed",
         [](const TempFolder& t) {
             WriteFile(t / "dir/f", "old");
             // A leftover under the name a save gets, with the pid of a process that has ended.
             // The save that follows must delete it, so dir ends up holding only f.
             WriteFile(t / ("dir/" + AtomicTempName("f", EndedProcessId(), 0)), "half a rec");
         },
         022, false, true, "new", 0644, {"f"}},
        {"a folder in its place is refused",
         [](const TempFolder& t) { fs::create_directories(t / "dir/f"); }, 022, false, false, nullptr, 0, {"f"}},
        {"a FIFO in its place is refused",
         [](const TempFolder& t) {
             fs::create_directories(t / "dir");
             // The content is not checked, because opening a FIFO to read it would block with no
             // writer.
             mkfifo((t / "dir/f").c_str(), 0666);
         },
         022, false, false, nullptr, 0, {"f"}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Every failure inside the loop then names its row.
        SCOPED_TRACE(row.name);
        if (row.rootOnly && geteuid() != 0) continue;
        // A fresh folder for each row, so no row sees another row's leftovers.
        TempFolder t;
        fs::create_directories(t / "dir");
        if (row.setUp) row.setUp(t);
        const std::string path = t / "dir/f";
        const bool wasLink = fs::is_symlink(path);
        // umask is process-wide and returns the old mask. Restoring it right after the save keeps
        // later rows and tests on the caller's mask. For the new-file rows the mode is 0666 &
        // ~umask: 022 gives 0644, 077 gives 0600, 027 gives 0640.
        const mode_t oldMask = umask(row.umask);
        const bool ok = WriteFileAtomically(path, "new");
        umask(oldMask);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(fs::is_symlink(path), wasLink);
        if (row.content) {
            EXPECT_EQ(ReadFile(path), row.content);
        }
        if (row.mode) {
            EXPECT_EQ(ModeOf(path), row.mode);
        }
        // The only rows that replace a foreign file must keep its owner. A replacement created by
        // the runner, which is root here, would otherwise belong to uid 0.
        if (row.rootOnly && row.ok) {
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kForeignUid);
        }
        // Only the names the row expects stay in dir, so no temporary survives either success or
        // refusal.
        EXPECT_EQ(Entries(t.Path() / "dir"), row.entries);
        // elsewhere exists only in the link rows. Finding just "real" there shows that no
        // temporary was left beside the link's target either.
        if (fs::exists(t / "elsewhere")) {
            EXPECT_EQ(Entries(t.Path() / "elsewhere"), std::vector<std::string>{"real"});
        }
    }
}

// A temporary fits wherever its target fits (or is at most 64 bytes), and
// is told apart from every user's file by its form.
TEST(WriteFileAtomically, TemporaryNamesFitAndAreRecognised)
{
    // Short names, a name at the usual 255-byte limit, and a long name whose end is multibyte
    // UTF-8, so a shortened temporary must not cut a character in half.
    const std::vector<std::string> names{"tovela.pref", "preset.txt", "abc", std::string(255, 'x'),
                                         std::string(80, 'x') + "曲線.csv"};
    for (const std::string& name : names) {
        const std::string temp = AtomicTempName(name, 4194304, 99);
        // For example, the temporary for "abc" may use up to 64 bytes, while that for the 255-byte
        // name may use no more than 255.
        EXPECT_LE(temp.size(), std::max<size_t>(name.size(), 64)) << name;
        EXPECT_TRUE(tovela::sys::IsValidUtf8(temp)) << name;
        EXPECT_TRUE(tovela::sys::IsAtomicTempName(temp)) << name;
        EXPECT_FALSE(tovela::sys::IsAtomicTempName(name)) << name;
    }
    // Near misses of the temporary's form; all must count as user files, so a cleanup never
    // deletes them.
    for (const char* user : {".~keep.c", ".~tovela.pr", ".~tovela-12-x~a", ".~tovela--1~a", ".~tovela-12-3"})
        EXPECT_FALSE(tovela::sys::IsAtomicTempName(user)) << user;
}

// A save removes what saves killed midway left in the folder, whatever file
// they were saving; it keeps a user's files, however they are named, and
// the temporary of a save that is still running.
TEST(WriteFileAtomically, TemporariesOfEndedSavesGoUsersFilesStay)
{
    struct Row {
        std::string name;
        bool kept;
    };
    // Temporaries carrying this pid belong to a save that can no longer finish.
    const pid_t ended = EndedProcessId();
    const Row rows[] = {
        {AtomicTempName("a.csv", ended, 0), false},
        {AtomicTempName("keep.csv", ended, 3), false},
        {AtomicTempName("report.pdf", getppid(), 0), true},  // its save still runs
        {".~keep.c", true},
        {".~keep.csv", true},
        {".~tovela-x~keep.csv", true},
        {"keep.csv.bak", true},
    };
    TempFolder t;
    // Every row is planted before the one save, which has to sort them all in a single pass.
    for (const Row& r : rows) WriteFile(t / r.name, "left");
    ASSERT_TRUE(WriteFileAtomically(t / "keep.csv", "new"));
    std::vector<std::string> expected{"keep.csv"};
    for (const Row& r : rows)
        if (r.kept) expected.push_back(r.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(t.Path()), expected);
    // A kept user file must also keep its content, not just its name.
    EXPECT_EQ(ReadFile(t / ".~keep.c"), "left");
}

// Another process holding the folder's lock delays a save by the bounded
// wait, never longer, and the save is whole.
TEST(WriteFileAtomically, HeldFolderLockNeverBlocks)
{
    TempFolder t;
    // The pipe lets the parent wait until the child really holds the lock before it starts timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child opens the folder itself and takes an exclusive flock on it, then reports on the
    // pipe. pause() keeps the lock held until the child is ended.
    if (holder == 0) {
        const int dir = open(t.Path().c_str(), O_RDONLY | O_DIRECTORY);
        flock(dir, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    ChildGuard guard(holder);
    char byte;
    // read blocks until the child has written its byte, so the lock is held when the clock starts.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // steady_clock is used so that a change to the wall clock cannot skew the measured wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WriteFileAtomically(t / "f", "new"));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The holder is ended only after the save, so the lock was held for the whole call.
    guard.End();
    close(ready[0]);
    close(ready[1]);
    // At least the bounded wait, and at most 1500 ms beyond it as slack for a busy machine.
    EXPECT_GE(waited.count(), tovela::sys::kFolderLockWaitMs);
    EXPECT_LT(waited.count(), tovela::sys::kFolderLockWaitMs + 1500);
    EXPECT_EQ(ReadFile(t / "f"), "new");
    EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"f"});
}

// A link in a shared sticky folder is followed only when the one saving or
// the folder's owner made it, as the kernel follows links there; elsewhere
// every link is followed. Run as root, and as an ordinary user (a forked
// child that takes an unused uid).
TEST(WriteFileAtomically, LinksInSharedStickyFoldersFollowTheKernelsRule)
{
    // Only root can chown a link and its folder to other uids.
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    const uid_t kUser = 23456, kFolderOwner = 34567;
    enum Owner { Runner, FolderOwner, Other };
    struct Row {
        const char* name;
        bool asUser;
        mode_t folderMode;
        Owner linkOwner;
        bool followed;
    };
    const Row rows[] = {
        {"root, another user's link in a sticky world-writable folder", false, 01777, Other, false},
        {"root, its own link there", false, 01777, Runner, true},
        {"root, the folder owner's link there", false, 01777, FolderOwner, true},
        {"root, another user's link in a folder without the sticky bit", false, 0777, Other, true},
        {"user, another user's link in a sticky world-writable folder", true, 01777, Other, false},
        {"user, another user's link in a sticky group share", true, 01770, Other, false},
        {"user, its own link there", true, 01777, Runner, true},
        {"user, the folder owner's link there", true, 01777, FolderOwner, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder t;
        const uid_t runner = r.asUser ? kUser : 0;
        // 0755 lets the unprivileged child pass through the temporary folder.
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "victim/file", "old");
        // The victim and its folder belong to the runner, so the runner could always write it.
        // Only the decision to follow the link varies between rows.
        ASSERT_EQ(chown((t / "victim").c_str(), runner, runner), 0);
        ASSERT_EQ(chown((t / "victim/file").c_str(), runner, runner), 0);
        fs::create_directories(t / "shared");
        // In user rows the group is kUser, so the 01770 group share is still writable by the
        // child.
        ASSERT_EQ(chown((t / "shared").c_str(), kFolderOwner, r.asUser ? kUser : kFolderOwner), 0);
        ASSERT_EQ(chmod((t / "shared").c_str(), r.folderMode), 0);
        fs::create_symlink(t / "victim/file", t / "shared/f");
        const uid_t linkOwner = r.linkOwner == Runner        ? runner
                                : r.linkOwner == FolderOwner ? kFolderOwner
                                                             : kForeignUid;
        // lchown changes the owner of the link itself. chown would follow it and change the victim
        // instead.
        ASSERT_EQ(lchown((t / "shared/f").c_str(), linkOwner, linkOwner), 0);

        // The save runs in a forked child, so dropping to kUser never touches the test process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // setgroups and setgid must come before setuid, because once the uid is no longer 0
            // they would fail. Exit code 2 marks a failed drop, which neither expectation accepts.
            if (r.asUser && (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)) _exit(2);
            _exit(WriteFileAtomically(t / "shared/f", "new") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), r.followed ? 0 : 1);
        EXPECT_EQ(ReadFile(t / "victim/file"), r.followed ? "new" : "old");
        EXPECT_TRUE(fs::is_symlink(t / "shared/f"));
        // Refused or not, the save leaves only the link in shared, with no temporary.
        EXPECT_EQ(Entries(t.Path() / "shared"), std::vector<std::string>{"f"});
    }
}

// A path one byte short of the system's limit: the folder is reached by
// relative names, since no single path to it may be that long.
TEST(WriteFileAtomically, SavesAtThePathLimit)
{
    TempFolder t;
    const std::string fileName = "tovela.pref";
    std::string folder = t.Path().string();
    std::vector<std::string> levels;
    // Levels are added until the whole path would reach PATH_MAX - 1. room leaves one byte for the
    // slash in front of the new level. For example, on Linux (PATH_MAX 4096), a 20-byte folder
    // plus "/tovela.pref" gives room 4095 - 32 - 1 = 4062, so the level is capped at 200. The last
    // level makes the path exactly 4095 bytes, or 4094 if room falls to 0.
    while (folder.size() + 1 + fileName.size() < PATH_MAX - 1) {
        const size_t room = PATH_MAX - 1 - (folder.size() + 1 + fileName.size()) - 1;
        // 200 keeps each level well under the usual 255-byte limit for one name.
        const std::string level(std::min<size_t>(room, 200), 'd');
        if (level.empty()) break;
        folder += "/" + level;
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << folder.size();
        levels.push_back(folder);
    }
    const std::string path = folder + "/" + fileName;
    ASSERT_GE(path.size(), PATH_MAX - 3u);
    ASSERT_LT(path.size(), size_t{PATH_MAX});
    // The first save creates the file; the second replaces an existing one at the same limit.
    EXPECT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{fileName});
    unlink(path.c_str());
    // Removed deepest first, because rmdir only removes empty folders.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) rmdir(it->c_str());
}

// A save killed between writing and renaming (here by the file size limit,
// which stops it in the middle of its write) leaves the old file whole; the
// next save leaves no temporary file behind.
TEST(WriteFileAtomically, KilledSaveThenNormalSave)
{
    TempFolder t;
    const std::string path = t / "tovela.pref";
    WriteFile(path, "old record");
    // 64 KiB is far past the 1000-byte limit the child sets.
    const std::string big(1 << 16, 'n');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process in the
        // middle of the write. _exit(0) is reached only if the save returned, which would fail the
        // WIFSIGNALED check.
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        WriteFileAtomically(path, big);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadFile(path), "old record");
    // The dead child's temporary (its pid, counter 0) is still beside the intact target.
    EXPECT_EQ(Entries(t.Path()), (std::vector<std::string>{AtomicTempName("tovela.pref", child, 0), "tovela.pref"}));

    // The child has been reaped, so its pid marks an ended save, and this save removes the
    // temporary.
    EXPECT_TRUE(WriteFileAtomically(path, "new record"));
    EXPECT_EQ(ReadFile(path), "new record");
    EXPECT_EQ(Entries(t.Path()), std::vector<std::string>{"tovela.pref"});
}

}  // namespace

namespace {

TEST(AtomicFileWriter, PiecesLandOnlyOnCommit)
{
    TempFolder folder;
    const std::string path = folder / "table.csv";
    WriteFile(path, "old\n");
    struct Case {
        const char* what;
        bool commit;
        const char* expected;
    } cases[] = {
        {"committed", true, "a\nb\n"},
        {"aborted", false, "old\n"},
    };
    for (const auto& c : cases) {
        WriteFile(path, "old\n");
        {
            tovela::sys::AtomicFileWriter writer;
            ASSERT_TRUE(writer.Open(path)) << c.what;
            // The temporary sits in the target's own folder and is named with this process's pid
            // and counter 0.
            EXPECT_EQ(writer.TemporaryPath(), folder / AtomicTempName("table.csv", getpid(), 0)) << c.what;
            ASSERT_TRUE(writer.Write("a\n"));
            ASSERT_TRUE(writer.Write("b\n"));
            // Nothing changes at the target while pieces arrive.
            EXPECT_EQ(ReadFile(path), "old\n") << c.what;
            if (c.commit) {
                EXPECT_TRUE(writer.Commit()) << c.what;
            }
        }  // the destructor aborts what was not committed
        EXPECT_EQ(ReadFile(path), c.expected) << c.what;
        // Whether committed or aborted, no temporary remains.
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"table.csv"}) << c.what;
    }
    // No regular file at the target: refused, and said so.
    tovela::sys::AtomicFileWriter writer;
    fs::create_directories(folder / "sub");
    // A folder at the target makes Open fail. TargetNotRegular gives the reason, and Write on the
    // unopened writer also fails.
    EXPECT_FALSE(writer.Open(folder / "sub"));
    EXPECT_TRUE(writer.TargetNotRegular());
    EXPECT_FALSE(writer.Write("x"));
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"sub", "table.csv"}));
}

}  // namespace
