namespace app {
int AppLinked() { return 1; }
}  // namespace app
