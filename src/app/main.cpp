// ヘビ鍵: a Japanese romaji typing game. The program takes no arguments.
#include "app/main_window.h"

int main() { return hk::RunApp(hk::AppOptions{}); }
