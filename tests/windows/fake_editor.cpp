// Stands in for a registry editor whose import fails without a word, as
// regedit's does for a user without administrator rights: it takes the
// same arguments, does nothing and exits with 0.
int main() { return 0; }
