// Host tool hlpdump: shows a help file as text (header, topic slots, index
// order, topic texts) on standard output. It reads the tables and then the
// topics in rounds of groups decoded on several threads and written in
// order, so memory stays small whatever the file's size (when memory runs
// short, one topic after another). Exit code 0 for a sound file; 1, with
// one line on standard error, when the file cannot be read, is no help
// file, holds a topic that does not decode, or memory runs out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "helpc/dump.h"
#include "host/thread_runner.h"
#include "pc/dosapi/host_file_api.h"

namespace {

constexpr const char kUsage[] =
    "Usage: hlpdump FILE.HLP\n"
    "Shows a compressed help file as text: the header, the topic slots, the index\n"
    "order and every topic's text.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n";

// The file through pread (safe from several threads at once): nothing but
// the tables and a few groups of topics is held.
class FileBytes : public helpc::HelpBytes {
 public:
  FileBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() override { return size_; }
  bool ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

int Fail(const char* name, const std::string& why) {
  std::fprintf(stderr, "hlpdump: %s: %s\n", name, why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("hlpdump 5.21");
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const char* name = argv[1];
  const std::string path = pc::dosapi::HostFileApi::FindPath(name);  // HELPDEMO.HLP as helpdemo.hlp
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(name, std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(name, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Fail(name, "is a directory");
  if (!S_ISREG(st.st_mode)) return Fail(name, "not a regular file");
  FileBytes in(fd, uint64_t(st.st_size));
  bool written = true;
  std::string why;
  host::ThreadRunner threads;
  helpc::DumpResult r;
  try {
    r = helpc::DumpHelpFile(in, [&written](std::string_view piece) {
      if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) written = false;
    }, &why, &threads);
  } catch (const std::bad_alloc&) {  // even one topic after another
    std::fflush(stdout);
    return Fail(name, "out of memory");
  }
  ::close(fd);
  if (std::fflush(stdout) != 0) written = false;
  switch (r) {
    case helpc::DumpResult::Ok: break;
    case helpc::DumpResult::NotHelpFile: return Fail(name, why);
    case helpc::DumpResult::BadTopics: return Fail(name, "some topics do not decode");
    case helpc::DumpResult::ReadFailed: return Fail(name, "read error");
  }
  if (!written) return Fail("standard output", std::strerror(errno));
  return 0;
}
