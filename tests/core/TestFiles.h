#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// A fresh folder for one test, removed with it.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("pykora_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::filesystem::path TestData(const std::string& name)
{
    return std::filesystem::path(PYKORA_TEST_DATA) / name;
}

#include <unistd.h>

// A path where a regular file exists that cannot be read: a file without read permission,
// or, for root (who reads every file), the memory file of the process.
inline std::filesystem::path UnreadableFile(const TempFolder& folder)
{
    if (geteuid() == 0)
        return "/proc/self/mem";
    const auto path = folder / "locked.txt";
    WriteBytes(path, "x\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    return path;
}

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

// Makes a folder refuse new files for the life of the object: read-only for a normal user,
// immutable for root (who writes into read-only folders). ok() tells whether it worked.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::filesystem::path folder) : folder_(std::move(folder))
    {
        if (geteuid() != 0) {
            std::error_code ec;
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::replace, ec);
            ok_ = !ec;
            return;
        }
#ifdef __linux__
        ok_ = setImmutable(true);
#endif
    }
    ~UnwritableFolder()
    {
        if (geteuid() != 0) {
            std::error_code ec;
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            return;
        }
#ifdef __linux__
        if (ok_)
            setImmutable(false);
#endif
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    bool ok() const { return ok_; }

private:
#ifdef __linux__
    bool setImmutable(bool on)
    {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
#endif

    std::filesystem::path folder_;
    bool ok_ = false;
};
