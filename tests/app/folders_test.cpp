// Which folder the window reads from and saves into, for copies run from
// their own folder and for installed copies.
#include <csignal>
#include <sys/stat.h>

#include "app/app_fixture.h"
#include "support/child_guard.h"
#include "store/folders.h"

namespace {

namespace fs = std::filesystem;

// Builds an encoded settings record in which only the release year changes, so the year shown
// tells which file was read.
std::string Record(int32_t releaseYear)
{
    SettingsRecord r;
    r.releaseDate = {releaseYear, 3, 12, 12, 0, 0};
    r.measureDate = {2011, 3, 12, 12, 0, 0};
    r.calcDate = {2014, 3, 12, 12, 0, 0};
    r.totalBq = 100;
    r.ratio137 = 1;
    r.ratio134 = 1;
    const auto bytes = EncodeSettings(r);
    return std::string(bytes.begin(), bytes.end());
}

// One preset line whose name becomes the combo box's first preset entry.
std::string Preset(const std::string& name) { return "2011,3,11,14,46,0," + name + ",0.9,1\n"; }

// Gives -1 when the file cannot be decoded, so a missing or damaged record fails every comparison
// with 1990, 1980 or 2000.
int32_t SavedReleaseYear(const std::string& path)
{
    SettingsRecord r;
    const std::string bytes = ReadFile(path);
    if (!DecodeSettings(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &r)) return -1;
    return r.releaseDate.year;
}

// Points XDG_CONFIG_DIRS at m_folder/etc/xdg so system-wide presets come from the test folder, and
// puts the old value back after each test.
class FolderTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_oldDirs = getenv("XDG_CONFIG_DIRS") ? getenv("XDG_CONFIG_DIRS") : "";
        setenv("XDG_CONFIG_DIRS", (m_folder / "etc/xdg").c_str(), 1);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        // An empty saved value is put back as unset.
        if (m_oldDirs.empty()) unsetenv("XDG_CONFIG_DIRS");
        else setenv("XDG_CONFIG_DIRS", m_oldDirs.c_str(), 1);
    }
    std::string m_oldDirs;
};

// Program folders: "app" is a copy run from its own folder; "prefix/bin" an
// installed copy in a temporary prefix (writable, as for root).
TEST_F(FolderTest, WhereFilesAreReadAndSaved)
{
    // Each row lays files into the test folder, starts from the given program folder, checks what
    // is shown, types a new release year and checks where the close saved it.
    struct Row {
        const char* what;
        const char* program;
        // Files before the start: path below the test folder -> bytes.
        std::vector<std::pair<std::string, std::string>> files;
        // Makes app/work mode 0555 so it can be read but not written.
        bool readOnlyWork;
        int32_t shownYear;       // release year the window shows
        const char* presetName;  // first preset, "" for none
        const char* savedTo;     // settings file written at exit
        // Whether program/work exists after the close.
        bool workBesideAfterwards;
    };
    // clang-format off
    const Row rows[] = {
        {"own folder, first start", "app", {}, false, 2011, "", "app/work/tovela.pref", true},
        {"own folder with its files", "app",
         {{"app/work/tovela.pref", Record(1990)}, {"app/work/preset.txt", Preset("beside")},
          {"xdg/tovela/tovela.pref", Record(1980)}, {"etc/xdg/tovela/preset.txt", Preset("system")}},
         false, 1990, "beside", "app/work/tovela.pref", true},
        {"read-only work is read while the per-user folder has nothing", "app",
         {{"app/work/tovela.pref", Record(1990)}, {"app/work/preset.txt", Preset("beside")}},
         true, 1990, "beside", "xdg/tovela/tovela.pref", true},
        {"per-user files come before a read-only work", "app",
         {{"app/work/tovela.pref", Record(1990)}, {"app/work/preset.txt", Preset("beside")},
          {"xdg/tovela/tovela.pref", Record(1980)}, {"xdg/tovela/preset.txt", Preset("user")}},
         true, 1980, "user", "xdg/tovela/tovela.pref", true},
        {"a copy from its own folder reads no system-wide presets", "app",
         {{"etc/xdg/tovela/preset.txt", Preset("system")}}, false, 2011, "", "app/work/tovela.pref", true},
        {"installed copy, first start: system-wide presets", "prefix/bin",
         {{"etc/xdg/tovela/preset.txt", Preset("system")}}, false, 2011, "system", "xdg/tovela/tovela.pref",
         false},
        {"installed copy: the user's presets first", "prefix/bin",
         {{"etc/xdg/tovela/preset.txt", Preset("system")}, {"xdg/tovela/preset.txt", Preset("user")},
          {"xdg/tovela/tovela.pref", Record(1980)}},
         false, 1980, "user", "xdg/tovela/tovela.pref", false},
        {"installed copy ignores a work folder beside it", "prefix/bin",
         {{"prefix/bin/work/tovela.pref", Record(1990)}, {"prefix/bin/work/preset.txt", Preset("beside")}},
         false, 2011, "", "xdg/tovela/tovela.pref", true},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const char* sub : {"app", "prefix", "xdg", "etc"}) {
            // A read-only work folder left by the previous row is made writable again so
            // remove_all can empty it.
            chmod((m_folder / (std::string(sub) + "/work")).c_str(), 0755);
            fs::remove_all(m_folder / sub);
        }
        fs::create_directories(m_folder / r.program);
        for (const auto& [path, bytes] : r.files) WriteFile(m_folder / path, bytes);
        if (r.readOnlyWork) chmod((m_folder / "app/work").c_str(), 0555);
        // Kept so a read-only work folder's record can be shown to be left as it was.
        const std::string beforeWork = ReadFile(m_folder / "app/work/tovela.pref");

        UseProgramFolder(m_folder / r.program);
        Open();
        EXPECT_EQ(Text(1003), std::to_string(r.shownYear));
        // Entry 0 is the "-" placeholder, so the first preset is entry 1.
        EXPECT_EQ(Combo()->count() > 1 ? Combo()->itemText(1).toStdString() : "", r.presetName);
        Type(1003, "2000");
        Close();
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(SavedReleaseYear(m_folder / r.savedTo), 2000);
        EXPECT_EQ(fs::exists(m_folder / (std::string(r.program) + "/work")), r.workBesideAfterwards);
        if (r.readOnlyWork) {
            EXPECT_EQ(ReadFile(m_folder / "app/work/tovela.pref"), beforeWork);
        }
    }
    // Makes the work folder writable again so the test folder can be removed.
    chmod((m_folder / "app/work").c_str(), 0755);
}

// These rows count a program folder named bin as installed, while a folder like binaries, a build
// folder or an empty path is not.
TEST(Folders, InstalledCopies)
{
    struct Row {
        const char* folder;
        bool installed;
    };
    // clang-format off
    const Row rows[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin/", true},
        {"/home/u/.local/bin/", true},
        {"/tmp/prefix/bin/", true},
        {"/home/u/tovela/", false},
        {"/home/u/src/tovela/build/src/", false},
        {"/home/u/binaries/", false},
        {"", false},
    };
    // clang-format on
    for (const Row& r : rows) EXPECT_EQ(IsInstalledCopy(r.folder), r.installed) << r.folder;
}

// The per-user folder always comes first; an unset or empty XDG_CONFIG_DIRS gives /etc/xdg, a
// relative entry is dropped, and a trailing slash is not doubled.
TEST_F(FolderTest, SystemWideFoldersFollowXdgConfigDirs)
{
    const std::string program = m_folder / "prefix/bin/";
    struct Row {
        bool set;
        std::string dirs;  // $XDG_CONFIG_DIRS
        std::vector<std::string> expected;
    };
    const std::string a = m_folder / "a", b = m_folder / "b";
    const Row rows[] = {
        {false, "", {m_folder / "xdg/tovela/", "/etc/xdg/tovela/"}},
        {true, "", {m_folder / "xdg/tovela/", "/etc/xdg/tovela/"}},
        {true, a + ":relative:" + b + "/", {m_folder / "xdg/tovela/", a + "/tovela/", b + "/tovela/"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set ? r.dirs : "(unset)");
        if (r.set) setenv("XDG_CONFIG_DIRS", r.dirs.c_str(), 1);
        else unsetenv("XDG_CONFIG_DIRS");
        EXPECT_EQ(ReadFolders(program, true), r.expected);
    }
    // The first folder holding the file wins.
    setenv("XDG_CONFIG_DIRS", (a + ":" + b).c_str(), 1);
    // With only b holding the file, b is found; once a holds it too, a wins as the earlier entry.
    WriteFile(b + "/tovela/preset.txt", Preset("b"));
    EXPECT_EQ(FindReadableFile(program, "preset.txt", true), b + "/tovela/preset.txt");
    WriteFile(a + "/tovela/preset.txt", Preset("a"));
    EXPECT_EQ(FindReadableFile(program, "preset.txt", true), a + "/tovela/preset.txt");
    // Reports the program's path as the installed prefix/bin/tovela, so FindPresetFile searches
    // the same folders as FindReadableFile above.
    tovela::sys::OverrideModuleFileName(program + "tovela");
    EXPECT_EQ(FindPresetFile(), a + "/tovela/preset.txt");
}

}  // namespace

namespace {

// The close's save through the window: a file the user may not write stays
// as it was and the failure is reported; a link keeps pointing at the file.
TEST_F(AppTest, SaveRespectsTheSettingsFileItReplaces)
{
    // A file the user may not write stays as it was and one message reports it; a writable one is
    // saved; in every row the mode bits and a symbolic link are kept.
    struct Row {
        const char* what;
        mode_t mode;
        uid_t owner;  // 0: the test's own user
        bool throughLink;
        bool saved;
    };
    const Row rows[] = {
        {"read-only 0444", 0444, 0, false, false},
        {"someone else's, 0644", 0644, 12345, false, false},
        {"someone else's, 0666", 0666, 12345, false, true},
        {"linked from work", 0600, 0, true, true},
    };
    const std::string old = Record(1990);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Giving a file to another owner needs root, so those rows run only as root.
        if (r.owner != 0 && geteuid() != 0) continue;  // only root can give a file away
        fs::remove_all(m_folder / "work");
        fs::remove_all(m_folder / "elsewhere");
        // Through the link, the real file lives in elsewhere and work/tovela.pref only points at
        // it.
        const std::string file = r.throughLink ? m_folder / "elsewhere/mine.pref" : WorkFile("tovela.pref");
        WriteFile(file, old);
        if (r.throughLink) {
            fs::create_directories(m_folder / "work");
            fs::create_symlink(file, WorkFile("tovela.pref"));
        }
        if (r.owner != 0) {
            ASSERT_EQ(chown(file.c_str(), r.owner, r.owner), 0);
        }
        chmod(file.c_str(), r.mode);
        m_messages.clear();
        Open();
        Type(1003, "2000");
        Close();
        EXPECT_EQ(SavedReleaseYear(file), r.saved ? 2000 : 1990);
        if (r.saved) {
            EXPECT_TRUE(m_messages.empty());
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text, "初期設定ファイルの更新に失敗しました。");
        }
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The mode, setuid and sticky bits included, is the one set before the save, even where
        // the save succeeded.
        EXPECT_EQ(st.st_mode & 07777, r.mode);
        EXPECT_EQ(fs::is_symlink(WorkFile("tovela.pref")), r.throughLink);
    }
}

}  // namespace

namespace {

// What a save killed before its rename leaves is gone after the next close;
// the user's own files beside the record are not touched.
TEST_F(AppTest, CloseClearsWhatAKilledSaveLeft)
{
    // A half-written temporary file named for a process that has ended, a backup beside the
    // record, and the record itself.
    WriteFile(WorkFile(tovela::sys::AtomicTempName("tovela.pref", EndedProcessId(), 0)), "half a rec");
    WriteFile(WorkFile("tovela.pref.backup"), Record(1990));
    WriteFile(WorkFile("tovela.pref"), Record(1980));
    Open();
    // 1980 is shown, so the record itself is read, not the backup or the temporary file.
    EXPECT_EQ(Text(1003), "1980");
    Close();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_folder / "work")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the temporary file is gone; the backup keeps its bytes.
    EXPECT_EQ(names, (std::vector<std::string>{"tovela.pref", "tovela.pref.backup"}));
    EXPECT_EQ(ReadFile(WorkFile("tovela.pref.backup")), Record(1990));
    EXPECT_TRUE(m_messages.empty());
}

}  // namespace

namespace {

// Another running copy already uses the work folder: the start says so, and
// which copy's entries come back. The window works as always.
TEST_F(AppTest, SecondCopyOnTheSameFolderIsTold)
{
    // A child process claims the work folder and waits; the parent opens the window while that
    // claim is held.
    fs::create_directories(m_folder / "work");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        tovela::sys::ClaimFolder(m_folder / "work/");
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    // ChildGuard ends the child when the test leaves this scope, including on a failed assertion.
    ChildGuard holder(other);
    char byte;
    // Blocks until the child has claimed the folder.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    Open();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "同じ設定ファイルを使うTovelaがもう一つ開いています。"
                                  "次に起動したときには、最後に閉じたウィンドウの入力が表示されます。");
    EXPECT_EQ(m_messages[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(Text(1003), "2011");
    Close();
    // The close still writes a full 104-byte record.
    EXPECT_EQ(fs::file_size(WorkFile("tovela.pref")), 104u);

    // This copy's own second window on the folder is no other copy.
    holder.End();
    // Both pipe ends are closed once the child has ended.
    close(ready[0]);
    close(ready[1]);
    m_messages.clear();
    Open();
    EXPECT_TRUE(m_messages.empty());
}

}  // namespace
