#include <cstdio>

int main() {
  std::puts("drumpads");
  return 0;
}
