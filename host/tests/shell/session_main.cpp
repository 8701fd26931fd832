// The session tests run the real program on a display and bus of their own:
// unless already inside such a session, the test binary starts itself again
// under with-session.sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  if (!listing && !std::getenv("VELMO_INNER_SESSION")) {
    std::vector<char*> args{const_cast<char*>("bash"), const_cast<char*>(VELMO_WITH_SESSION),
                            const_cast<char*>("--no-keyring")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("bash", args.data());
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
