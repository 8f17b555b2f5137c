namespace sim {
int SimLinked() { return 1; }
}  // namespace sim
