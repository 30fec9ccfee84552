#include "app/message_box.h"

#include <fontconfig/fontconfig.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "app/modal.h"
#include "text/cp932.h"

namespace hk {

std::string WithClosingPeriod(std::string_view message) {
  std::string text(message);
  // The last byte of a double-byte character is always above the period too.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

namespace {

// Without a single font GTK draws no text, and a wrapped label of unknown
// glyphs grows to tens of thousands of pixels: then the terminal line is all.
bool AnyFontInstalled() {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool any = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
}

}  // namespace

void ShowErrorBox(const std::string& cp932Message) {
  const std::string utf8 = Cp932ToUtf8Lossy(WithClosingPeriod(cp932Message));
  // Also on the terminal, as one line.
  std::string line = utf8;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::fprintf(stderr, "hebikagi: %s\n", line.c_str());
  std::fflush(stderr);
  // Once the game is quitting no box may wait for a click.
  if (QuitRequested() || !gtk_init_check(nullptr, nullptr) || !AnyFontInstalled()) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "ヘビ鍵");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  GdkWindow* owner = GameWindowForDialogs();
  MakeTransientFor(GTK_WINDOW(box), owner);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (owner) g_object_unref(owner);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace hk
