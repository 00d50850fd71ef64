// A fresh process for the crypto set-up test. With "setup" it sets the crypto library up first. It
// then registers an exit handler that prints the coders' MD5 of "abc" at exit, prints the same digest
// from main and returns.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vpcommon/VPCoder.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "setup") == 0 && !vp::VPCoder::SetUpCrypto()) return 2;
  std::atexit([] {
    std::printf("at exit [%s]\n", vp::VPCoder::encode_to_md5("abc").c_str());
    std::fflush(stdout);
  });
  std::printf("in main [%s]\n", vp::VPCoder::encode_to_md5("abc").c_str());
  std::fflush(stdout);
  return 0;
}
