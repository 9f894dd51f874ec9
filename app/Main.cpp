// The program entry: for now the program starts and ends.
int main() { return 0; }
