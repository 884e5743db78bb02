// The temporaries of atomic saves where others share the folder: which a
// save sweeps, which names it passes over, and who may read one before it
// is complete.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/system.h"
#include "support/temp_folder.h"

namespace {
namespace temporaries {

namespace fs = std::filesystem;
using tovela::sys::AtomicTempName;
using tovela::sys::WriteFileAtomically;

const uid_t kForeignUid = 12345;

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only this user's own temporaries go, of a process that could have made
// them: never another user's file, a second name of some file, or a name
// whose pid the system never gives.
TEST(WriteFileAtomically, SweepTakesOnlyThisUsersOwnTemporaries)
{
    long long pidMax = 0;
    std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
    ASSERT_GT(pidMax, 0);
    const pid_t ended = EndedProcessId();
    enum How { Plain, Foreign, SecondName };
    struct Row {
        const char* what;
        std::string name;
        How how;
        bool kept;
    };
    const Row rows[] = {
        {"this user's, of an ended save", AtomicTempName("a.csv", ended, 7), Plain, false},
        {"another user's of that shape", AtomicTempName("notes.txt", ended, 0), Foreign, true},
        {"a second name of a file", AtomicTempName("b.csv", ended, 1), SecondName, true},
        {"a pid at pid_max", AtomicTempName("c.csv", static_cast<pid_t>(pidMax), 0), Plain, true},
        {"a pid with a leading zero", ".~tovela-0" + std::to_string(ended) + "-0~d.csv", Plain, true},
        {"a serial with a leading zero", ".~tovela-" + std::to_string(ended) + "-01~e.csv", Plain, true},
    };
    TempFolder t;
    for (const Row& r : rows) {
        if (r.how == Foreign && geteuid() != 0) continue;
        WriteFile(t / r.name, "left");
        if (r.how == Foreign) {
            ASSERT_EQ(chown((t / r.name).c_str(), kForeignUid, kForeignUid), 0);
        }
        if (r.how == SecondName) {
            ASSERT_EQ(link((t / r.name).c_str(), (t / "users-file.csv").c_str()), 0);
        }
    }
    ASSERT_TRUE(WriteFileAtomically(t / "keep.csv", "new"));
    for (const Row& r : rows) {
        if (r.how == Foreign && geteuid() != 0) continue;
        EXPECT_EQ(fs::exists(t / r.name), r.kept) << r.what;
    }
    EXPECT_EQ(ReadFile(t / "users-file.csv"), "left");
}

// Someone who knows the next save's pid may take every name it tries
// first: the save takes another, and the names planted stay as they were.
TEST(WriteFileAtomically, TakenTemporaryNamesArePassedOver)
{
    for (const bool foreign : {false, true}) {
        if (foreign && geteuid() != 0) continue;
        SCOPED_TRACE(foreign ? "planted by another user" : "planted by the user");
        TempFolder t;
        WriteFile(t / "f", "old");
        std::vector<std::string> expected{"f"};
        for (unsigned serial = 0; serial < 100; ++serial) {
            const std::string name = AtomicTempName("f", getpid(), serial);
            WriteFile(t / name, "planted");
            if (foreign) {
                ASSERT_EQ(chown((t / name).c_str(), kForeignUid, kForeignUid), 0);
            }
            expected.push_back(name);
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(WriteFileAtomically(t / "f", "new"));
        EXPECT_EQ(ReadFile(t / "f"), "new");
        EXPECT_EQ(Entries(t.Path()), expected);
        EXPECT_EQ(ReadFile(t / AtomicTempName("f", getpid(), 99)), "planted");
    }
}

// The temporary is the user's alone until it is complete, and no wider
// than the file will be; the file's mode comes with the rename.
TEST(AtomicFileWriter, TemporaryModeBeforeItIsFilled)
{
    // clang-format off
    struct Row {
        mode_t existing;  // 0: a new file
        mode_t umask;
        mode_t temporary;
        mode_t final;
    } rows[] = {
        {0, 022, 0600, 0644}, {0, 0277, 0400, 0400}, {0640, 022, 0600, 0640}, {0666, 077, 0600, 0666},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.existing) + " " + std::to_string(r.umask));
        TempFolder t;
        const std::string path = t / "table.csv";
        if (r.existing) {
            WriteFile(path, "old");
            chmod(path.c_str(), r.existing);
        }
        const mode_t oldMask = umask(r.umask);
        tovela::sys::AtomicFileWriter writer;
        const bool opened = writer.Open(path);
        umask(oldMask);
        ASSERT_TRUE(opened);
        EXPECT_EQ(ModeOf(writer.TemporaryPath()), r.temporary);
        ASSERT_TRUE(writer.Write("rows"));
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(ModeOf(path), r.final);
    }
}

// A lab's file may bear a temporary's name: the sweep spares the file being
// read and the target, and still takes a stale temporary beside them; a
// save then given up leaves the target as it was.
TEST(AtomicFileWriter, SweepSparesTheInputAndTheTarget)
{
    const pid_t ended = EndedProcessId();
    TempFolder t;
    const std::string input = t / AtomicTempName("in.csv", ended, 0);
    const std::string target = t / AtomicTempName("out.csv", ended, 0);
    const std::string stale = t / AtomicTempName("x.csv", ended, 0);
    for (const std::string& path : {input, target, stale}) WriteFile(path, "old");
    tovela::sys::UniqueFd reading(open(input.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reading.Valid());
    tovela::sys::AtomicFileWriter writer;
    writer.SpareFromSweep(reading.Get());
    ASSERT_TRUE(writer.Open(target));
    EXPECT_EQ(ReadFile(input), "old");
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_FALSE(fs::exists(stale));
    writer.Abort();
    EXPECT_EQ(ReadFile(target), "old");
}

}  // namespace temporaries
}  // namespace
