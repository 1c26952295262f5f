// A program that links every object of one layer's library and nothing of the
// layers above it (see CMakeLists.txt): if code of that layer calls up into
// a layer above, the link fails, whether or not a real program uses the call.
int main() {
  return 0;
}
