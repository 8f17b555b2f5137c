namespace engine::testing {
int TestSupportLinked() { return 1; }
}  // namespace engine::testing
