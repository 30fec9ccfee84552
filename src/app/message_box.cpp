#include "app/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "text/cp932.h"

namespace hk {

std::string WithClosingPeriod(std::string_view message) {
  std::string text(message);
  // The last byte of a double-byte character is always above the period too.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

void ShowErrorBox(const std::string& cp932Message) {
  const std::string utf8 = Cp932ToUtf8Lossy(WithClosingPeriod(cp932Message));
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "ヘビ鍵: %s\n", utf8.c_str());
    return;
  }
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          utf8.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "ヘビ鍵");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace hk
