// Something other than a regular file where the settings or the presets
// belong: the window still opens, with the defaults and no presets.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/app_fixture.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { Fifo, DevZero, DevUrandom, Socket, Folder };

// Keeps a bound socket open for as long as the test needs it.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 1) != 0)
            throw std::runtime_error("cannot bind " + path);
    }
    ~BoundSocket() { close(m_fd); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd;
};

std::unique_ptr<BoundSocket> Make(Kind kind, const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    switch (kind) {
    case Kind::Fifo: mkfifo(path.c_str(), 0644); break;
    case Kind::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Kind::DevUrandom: fs::create_symlink("/dev/urandom", path); break;
    case Kind::Socket: return std::make_unique<BoundSocket>(path);
    case Kind::Folder: fs::create_directories(path); break;
    }
    return nullptr;
}

// A blocked open or an endless read would hang here for good: the alarm
// ends the test instead (SIGALRM's default action), which ctest reports.
TEST_F(AppTest, SpecialFilesNeverHangTheStart)
{
    struct Row {
        const char* what;
        Kind kind;
        const char* file;
        bool saveFails;  // a special file is never replaced by the save
    };
    const Row rows[] = {
        {"FIFO as settings", Kind::Fifo, "tovela.pref", true},
        {"/dev/zero as settings", Kind::DevZero, "tovela.pref", true},
        {"/dev/urandom as settings", Kind::DevUrandom, "tovela.pref", true},
        {"socket as settings", Kind::Socket, "tovela.pref", true},
        {"folder as settings", Kind::Folder, "tovela.pref", true},
        {"FIFO as presets", Kind::Fifo, "preset.txt", false},
        {"/dev/zero as presets", Kind::DevZero, "preset.txt", false},
        {"/dev/urandom as presets", Kind::DevUrandom, "preset.txt", false},
        {"socket as presets", Kind::Socket, "preset.txt", false},
        {"folder as presets", Kind::Folder, "preset.txt", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(m_folder / "work");
        const auto socket = Make(r.kind, WorkFile(r.file));
        alarm(60);
        Open();
        alarm(0);
        EXPECT_EQ(Text(1003), "2011");
        EXPECT_EQ(Combo()->count(), 1);
        m_messages.clear();
        Close();
        if (r.saveFails) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0].text, "初期設定ファイルの更新に失敗しました。");
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(WorkFile(r.file))));
        } else {
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(fs::file_size(WorkFile("tovela.pref")), 104u);
        }
    }
    // The devices are still what they were.
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    EXPECT_TRUE(fs::is_character_file("/dev/urandom"));
}

// A FIFO whose writer has already sent a valid record or valid preset lines
// (they wait in the pipe for whoever opens it): the window opens with the
// defaults and no presets, and nothing sent was taken.
TEST_F(AppTest, FifoWithAWriterReadyIsNeverRead)
{
    SettingsRecord sent;
    sent.releaseDate = {1999, 1, 2, 3, 4, 5};
    sent.totalBq = 7;
    sent.ratio137 = sent.ratio134 = 1;
    const auto record = EncodeSettings(sent);
    struct Row {
        const char* file;
        std::string bytes;
    };
    const Row rows[] = {
        {"tovela.pref", std::string(record.begin(), record.end())},
        {"preset.txt", "2011,3,11,14,46,0,sent,0.9,1\n1999,1,2,3,4,5,also sent,0.5,1\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        fs::remove_all(m_folder / "work");
        fs::create_directories(m_folder / "work");
        ASSERT_EQ(mkfifo(WorkFile(r.file).c_str(), 0644), 0);
        // Read and write at once: the FIFO opens without a reader, and what
        // is written waits in it.
        const int writer = open(WorkFile(r.file).c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, r.bytes.data(), r.bytes.size()), ssize_t(r.bytes.size()));
        Open();
        EXPECT_EQ(Text(1003), "2011");
        EXPECT_EQ(Text(IDC_TOTAL_BQ), "100");
        EXPECT_EQ(Combo()->count(), 1);
        Close();
        // Every byte sent is still in the pipe.
        std::string left(r.bytes.size() + 1, '\0');
        EXPECT_EQ(read(writer, left.data(), left.size()), ssize_t(r.bytes.size()));
        left.resize(r.bytes.size());
        EXPECT_EQ(left, r.bytes);
        close(writer);
    }
}

// A regular file is read up to a bound no real preset file reaches: a line
// beyond it is never seen, and the start does not read a gigabyte.
TEST_F(AppTest, PresetFileIsReadUpToItsBound)
{
    const std::string path = WorkFile("preset.txt");
    WriteFile(path, "2011,3,11,14,46,0,first,0.9,1\n");
    {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string late = "\n2011,3,11,14,46,0,late,0.9,1\n";
        ASSERT_EQ(pwrite(fd, late.data(), late.size(), off_t{kMaxPresetFileBytes}), ssize_t(late.size()));
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);  // sparse: a gigabyte of zero bytes
        close(fd);
    }
    Open();
    ASSERT_EQ(Combo()->count(), 2);
    EXPECT_EQ(Combo()->itemText(1).toStdString(), "first");

    // Just inside the bound, the line is read.
    WriteFile(path, "2011,3,11,14,46,0,first,0.9,1\n");
    {
        const int fd = open(path.c_str(), O_WRONLY);
        const std::string late = "\n2011,3,11,14,46,0,late,0.9,1\n";
        ASSERT_EQ(pwrite(fd, late.data(), late.size(), off_t{kMaxPresetFileBytes} - off_t(late.size())),
                  ssize_t(late.size()));
        close(fd);
    }
    Open();
    ASSERT_EQ(Combo()->count(), 3);
    EXPECT_EQ(Combo()->itemText(2).toStdString(), "late");
}

}  // namespace
