#include <cstdio>
int main() {
  std::puts("screen: demo");
  return 0;
}
