// The built tovela-batch in shared sticky folders (/tmp, a group share):
// names another user planted there, in a folder made there, and folders
// the user may only pass through on the way to its output.
#include "batch_child.h"

// Inside the helpers' namespace: its names come first, before those of
// the other tests built with these.
namespace batch_child {
namespace {

// In a shared sticky folder a file or a link another user put there is
// never written over or followed, by root or by an ordinary user; the
// user's own and the folder owner's are. Another user is an unused uid.
TEST(BatchSafetyTest, NamesPlantedInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's names needs root";
    enum Planted { File, LinkToFolder };
    enum Owner { Other, Runner, FolderOwner };
    struct Case {
        const char* name;
        bool asUser;
        Planted planted;
        Owner owner;
        const char* refusal;  // nullptr: the run writes
    } cases[] = {
        {"root, another user's file", false, File, Other,
         "cannot write shared/out.csv: another user's file in a shared folder is not replaced"},
        {"root, another user's link to a folder", false, LinkToFolder, Other,
         "cannot write shared/reports/out.csv: a link another user put in a shared folder is not followed: "
         "shared/reports"},
        {"user, another user's file", true, File, Other, "another user's file in a shared folder is not replaced"},
        {"user, another user's link to a folder", true, LinkToFolder, Other,
         "a link another user put in a shared folder is not followed: shared/reports"},
        {"root, the folder owner's file", false, File, FolderOwner, nullptr},
        {"root, its own file", false, File, Runner, nullptr},
        {"user, its own link to a folder", true, LinkToFolder, Runner, nullptr},
        {"user, the folder owner's link to a folder", true, LinkToFolder, FolderOwner, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const uid_t runner = c.asUser ? kUser : 0;
        const uid_t owner = c.owner == Other ? kOther : c.owner == Runner ? runner : kFolderOwner;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        fs::create_directories(t / "victim");
        ASSERT_EQ(chown((t / "victim").c_str(), runner, runner), 0);
        fs::create_directories(t / "shared");
        ASSERT_EQ(chown((t / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod((t / "shared").c_str(), 01777), 0);
        const std::string planted = t / (c.planted == File ? "shared/out.csv" : "shared/reports");
        if (c.planted == File) {
            WriteFile(planted, "planted\n");
            chmod(planted.c_str(), 0666);
        } else {
            fs::create_symlink(t / "victim", planted);
        }
        ASSERT_EQ(lchown(planted.c_str(), owner, owner), 0);
        const std::string target = c.planted == File ? "shared/out.csv" : "shared/reports/out.csv";
        Launch launch{With({"EXE"}, With(kArgs, {"-o", target, "in.csv"}))};
        launch.uid = runner;
        Child child(t.Path(), launch);
        const int status = child.Wait();
        const std::string err = ReadFile(t / "stderr");
        const std::string landed = ReadFile(c.planted == File ? planted : t / "victim/out.csv");
        if (c.refusal) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
            EXPECT_EQ(landed, c.planted == File ? "planted\n" : "");
            struct stat st {};
            ASSERT_EQ(lstat(planted.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, owner);
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(landed.rfind("sample,measurement_date,total_bq,days_to_measurement", 0), 0u) << landed;
        }
        EXPECT_EQ(Temporaries(t.Path() / "shared"), std::vector<std::string>{});
        EXPECT_EQ(Temporaries(t.Path() / "victim"), std::vector<std::string>{});
    }
}

// A folder another user made inside a shared sticky folder is no safer
// than the sticky folder: a link or a file its maker put there is neither
// followed nor written over, by root or by an ordinary user. A folder the
// user or the shared folder's owner made is the user's to use.
TEST(BatchSafetyTest, FoldersAnotherUserMadeInASharedFolder)
{
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's names needs root";
    enum Maker { Other, Runner, FolderOwner };
    // clang-format off
    struct Case {
        const char* name;
        bool asUser;
        Maker maker;         // who made the folders inside the shared one, and the planted name
        mode_t mode;         // of those folders
        const char* folder;  // the folders made, one inside the other
        bool link;           // planted: a link to victim/keep.txt, else a 0666 file
        const char* refusal;  // nullptr: the run writes
        const char* from = "";       // the working folder
        const char* output = nullptr;  // -o, from there; nullptr: FOLDER/out.csv
    } cases[] = {
        {"root, link in another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"root, file in another user's folder", false, Other, 0755, "shared/reports", false,
         "cannot write shared/reports/out.csv: another user's file in a shared folder is not replaced"},
        {"root, link two folders down", false, Other, 0755, "shared/reports/2026", true,
         "a link another user put in a shared folder is not followed: shared/reports/2026/out.csv"},
        {"root, link in another user's sticky folder", false, Other, 01777, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"user, link in another user's open folder", true, Other, 0777, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/out.csv"},
        {"user, file in another user's open folder", true, Other, 0777, "shared/reports", false,
         "another user's file in a shared folder is not replaced"},
        {"root, link in the shared folder owner's folder", false, FolderOwner, 0755, "shared/reports", true, nullptr},
        {"root, file in the shared folder owner's folder", false, FolderOwner, 0755, "shared/reports", false, nullptr},
        {"user, link in its own folder", true, Runner, 0755, "shared/reports", true, nullptr},
        {"root, working in another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: out.csv", "shared/reports", "out.csv"},
        {"root, climbing back into another user's folder", false, Other, 0755, "shared/reports", true,
         "a link another user put in a shared folder is not followed: shared/reports/mine/../out.csv", "",
         "shared/reports/mine/../out.csv"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        const uid_t runner = c.asUser ? kUser : 0;
        const uid_t maker = c.maker == Other ? kOther : c.maker == Runner ? runner : kFolderOwner;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        fs::create_directories(t / "victim");
        WriteFile(t / "victim/keep.txt", "keep\n");
        for (const char* name : {"victim", "victim/keep.txt"}) ASSERT_EQ(chown((t / name).c_str(), runner, runner), 0);
        fs::create_directories(t / "shared");
        ASSERT_EQ(chown((t / "shared").c_str(), kFolderOwner, kFolderOwner), 0);
        ASSERT_EQ(chmod((t / "shared").c_str(), 01777), 0);
        fs::create_directories(t / c.folder);
        for (fs::path f = c.folder; f != "shared"; f = f.parent_path()) {
            ASSERT_EQ(chown((t / f.string()).c_str(), maker, maker), 0);
            ASSERT_EQ(chmod((t / f.string()).c_str(), c.mode), 0);
        }
        // The runner's own folder in there, to climb back out of.
        fs::create_directories(t / (std::string(c.folder) + "/mine"));
        ASSERT_EQ(chown((t / (std::string(c.folder) + "/mine")).c_str(), runner, runner), 0);
        const std::string planted = t / (std::string(c.folder) + "/out.csv");
        if (c.link) {
            fs::create_symlink(t / "victim/keep.txt", planted);
        } else {
            WriteFile(planted, "planted\n");
            chmod(planted.c_str(), 0666);
        }
        ASSERT_EQ(lchown(planted.c_str(), maker, maker), 0);
        const std::string output = c.output ? c.output : std::string(c.folder) + "/out.csv";
        Launch launch{With({"EXE"}, With(kArgs, {"-o", output, t / "in.csv"}))};
        launch.uid = runner;
        launch.stdoutPath = t / "stdout";
        Child child(t.Path() / c.from, launch);
        const int status = child.Wait();
        const std::string err = ReadFile((t.Path() / c.from / "stderr").string());
        const std::string landed = ReadFile(c.link ? t / "victim/keep.txt" : planted);
        struct stat st {};
        ASSERT_EQ(lstat(planted.c_str(), &st), 0);
        if (c.refusal) {
            EXPECT_EQ(status, 2);
            EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
            EXPECT_EQ(landed, c.link ? "keep\n" : "planted\n");
            EXPECT_EQ(st.st_uid, maker);
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(landed.rfind("sample,measurement_date,total_bq,days_to_measurement", 0), 0u) << landed;
        }
        EXPECT_EQ(Temporaries(t / c.folder), std::vector<std::string>{});
    }
}

// Folders the user may pass through but not list do not stop a save the
// shell would make; one it may not pass through still does, and a drop
// box keeps the shared-folder rules.
TEST(BatchSafetyTest, FoldersTheUserMayOnlyPassThrough)
{
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    struct Case {
        const char* name;
        mode_t box;        // the output's folder, root's
        bool plantedLink;  // another user's link at the output's name
        int status;
        const char* message;  // in the messages; nullptr: none
    } cases[] = {
        {"a 1733 drop box", 01733, false, 0, nullptr},
        {"a 0733 folder", 0733, false, 0, nullptr},
        {"a 0700 folder", 0700, false, 2, "cannot write box/out.csv: Permission denied"},
        {"another user's link in a drop box", 01733, true, 2,
         "a link another user put in a shared folder is not followed: box/out.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder t;
        chmod(t.Path().c_str(), 0755);
        WriteFile(t / "in.csv", kTable);
        chmod((t / "in.csv").c_str(), 0644);
        fs::create_directories(t / "box");
        ASSERT_EQ(chmod((t / "box").c_str(), c.box), 0);
        WriteFile(t / "keep.txt", "keep\n");
        ASSERT_EQ(chown((t / "keep.txt").c_str(), kUser, kUser), 0);
        if (c.plantedLink) {
            fs::create_symlink(t / "keep.txt", t / "box/out.csv");
            ASSERT_EQ(lchown((t / "box/out.csv").c_str(), kOther, kOther), 0);
        }
        Launch launch{With({"EXE"}, With(kArgs, {"-o", "box/out.csv", "in.csv"}))};
        launch.uid = kUser;
        Child child(t.Path(), launch);
        EXPECT_EQ(child.Wait(), c.status) << ReadFile(t / "stderr");
        const std::string err = ReadFile(t / "stderr");
        if (c.message) {
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        struct stat st {};
        if (c.status == 0) {
            ASSERT_EQ(stat((t / "box/out.csv").c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(ReadFile(t / "box/out.csv").rfind("sample,measurement_date,total_bq,", 0), 0u);
        }
        EXPECT_EQ(ReadFile(t / "keep.txt"), "keep\n");
        EXPECT_EQ(Temporaries(t / "box"), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace batch_child
