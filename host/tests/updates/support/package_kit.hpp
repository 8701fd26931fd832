#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::updates::testing {

// One member of a test archive.
struct Member {
  std::string name;
  char kind = '0';  // '0' file, '2' symbolic link, '5' folder, ...
  std::string data;
  std::string link_target;
  bool ustar_prefix = false;  // put the part before the last "/" in the prefix field
};

// A tar archive of these members, gzip-compressed: a package as the
// release feed serves it.
std::string tar_gz(const std::vector<Member>& members);
std::string gzip(const std::string& bytes);

// The first bytes of an ELF executable for `machine`, filled up to `size`
// with varied bytes.
std::string elf_program(std::uint16_t machine, std::size_t size, unsigned seed = 1);
// An ELF executable for the machine these tests run on, and for another one.
std::string this_machines_program(std::size_t size = 4096, unsigned seed = 1);
std::string other_machines_program(std::size_t size = 4096);

// The package of a program: one member "brask-velmo".
std::string program_package(const std::string& program);

// The whole content of a file.
std::string file_bytes(const std::string& path);

// Signs like the release feed (prehashed Ed25519 with the test release key)
// and answers the base64 signature text the manifest carries.
std::string sign_with_test_key(const std::string& bytes, const std::string& trusted_comment);

}  // namespace velmo::updates::testing
