#include "common/files.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lagrange {

namespace {

// A file opened by name, read as standard input is, and closed when done.
class FileSource final : public Source {
public:
    // open(2) wants the name ended by a NUL, which a string_view need not be.
    explicit FileSource(const std::string& name)
        : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), source_(fd_)
    {
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category());
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Closing a descriptor only read from cannot lose anything.
    ~FileSource() override { static_cast<void>(::close(fd_)); }

    std::size_t read(std::span<char> into) override { return source_.read(into); }
    std::optional<std::uint64_t> remaining() const override { return source_.remaining(); }

private:
    int fd_;
    FdSource source_;
};

} // namespace

// The memory is taken before the file is opened, so that memory running
// out cannot leave it open.
std::unique_ptr<Source> open_file(std::string_view name)
{
    return std::make_unique<FileSource>(std::string(name));
}

std::optional<std::uint64_t> file_size(std::string_view name)
{
    struct stat status {};
    if (stat(std::string(name).c_str(), &status) != 0)
        return 0;
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace lagrange
