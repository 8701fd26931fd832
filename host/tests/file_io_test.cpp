#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/file_io.hpp"

namespace velmo {
namespace {

// Runs `body` on a thread of its own on which every write to `fd` writes
// nothing and says no error, as a device or file system may.
template <typename Body>
void with_writes_of_nothing(int fd, Body body) {
  std::thread([fd, &body] {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Both hold for this thread only, and end with it.
    ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0);
    body();
  }).join();
}

TEST(WriteAll, AWriteOfNothingFailsWithAReason) {
  std::string name = (std::filesystem::temp_directory_path() / "velmo-write-XXXXXX").string();
  int fd = ::mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ::unlink(name.c_str());
  with_writes_of_nothing(fd, [fd] {
    errno = 0;
    EXPECT_FALSE(write_all(fd, "piece"));
    EXPECT_EQ(errno, EIO);
  });
  // Elsewhere the same descriptor takes every byte.
  EXPECT_TRUE(write_all(fd, "piece"));
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 5);
  ::close(fd);
}

}  // namespace
}  // namespace velmo
