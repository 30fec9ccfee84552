/*
 * Builds the public ranking pages from stored standings: one HTML page with a table per mode (or a
 * single mode), a JSON list for one mode, and the shared style sheet. RenderHtmlPage writes the
 * header with links to all four mode pages, then calls AppendTable for each mode it shows,
 * indexing the standings by mode minus one. Names, comments, grades, dates and mode names all go
 * through HtmlEscape or JsonEscape before output. Both renderers turn `now` into a "yy/mm/dd" day
 * once and mark each row whose received date starts with that same day.
 */
#include "ranking_server/pages.h"

#include <cstdio>

#include "data/phrases.h"
#include "records/records.h"
#include "text/cp932.h"

namespace hk::ranking_server {
namespace {

// The mode must be 1..4, since it indexes ModeNames at mode minus one; the code page 932 name is
// turned into UTF-8 for the pages.
std::string ModeName(int mode) { return Cp932ToUtf8Lossy(ModeNames[static_cast<std::size_t>(mode - 1)]); }

// "yy/mm/dd hh:nn" in local time, as the game writes its record dates.
std::string DateText(std::time_t t) { return Cp932ToUtf8Lossy(FormatRecordDate(t)); }

// Only the first eight characters, the "yy/mm/dd" part, are compared, so an entry counts as today
// at any hour of the same local day.
bool IsToday(std::time_t t, const std::string& today) { return DateText(t).substr(0, 8) == today; }

// Writes one mode's section, with a heading that links to the mode's own page. An empty list gives
// a short notice and no table. Places count from 1 in the order the entries arrive, so two equal
// scores still get different places.
void AppendTable(std::string& out, const std::vector<StoredEntry>& entries, int mode, const std::string& today) {
  out += "<section id=\"mode";
  out += std::to_string(mode);
  out += "\"><h2><a href=\"";
  out += ModePageName(mode);
  out += "\">";
  out += HtmlEscape(ModeName(mode));
  out += "</a></h2>\n";
  if (entries.empty()) {
    out += "<p class=\"empty\">まだ登録がありません。</p></section>\n";
    return;
  }
  out += "<table><thead><tr><th>順位</th><th>名前</th><th>スコア</th><th>ランク</th>"
         "<th>コメント</th><th>日時</th></tr></thead><tbody>\n";
  int place = 0;
  for (const StoredEntry& e : entries) {
    ++place;
    // The "today" class makes the row red through the style sheet.
    out += IsToday(e.entry.received_at, today) ? "<tr class=\"today\">" : "<tr>";
    out += "<td class=\"place\">";
    out += std::to_string(place);
    out += ".</td><td class=\"name\">";
    out += HtmlEscape(e.entry.name);
    out += "</td><td class=\"score\">";
    out += std::to_string(e.entry.score);
    out += "</td><td class=\"grade\">";
    // RankGrade takes the zero-based mode index, so mode 1 passes 0.
    out += HtmlEscape(RankGrade(e.entry.score, mode - 1));
    out += "</td><td class=\"comment\">";
    out += HtmlEscape(e.entry.comment);
    out += "</td><td class=\"date\">";
    out += HtmlEscape(DateText(e.entry.received_at));
    out += "</td></tr>\n";
  }
  out += "</tbody></table></section>\n";
}

}  // namespace

// Mode 3 gives "mode3.htm", a relative link, so the pages work under any prefix.
std::string ModePageName(int mode) { return "mode" + std::to_string(mode) + ".htm"; }

// Escapes byte by byte. UTF-8 multibyte bytes are all 0x80 or above and pass through unchanged.
// Both quote kinds are escaped, so the result fits in text and in attribute values with either
// quote.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// An only_mode of 0 renders every mode. Any other value renders that one mode and puts its name in
// front of the title. The 64 KiB reserve avoids most regrowth while the page is built.
std::string RenderHtmlPage(const Standings& standings, int only_mode, std::time_t now) {
  const std::string today = DateText(now).substr(0, 8);
  std::string out;
  out.reserve(64 * 1024);
  out += "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>";
  out += only_mode ? HtmlEscape(ModeName(only_mode)) + " - " : std::string();
  out += "ヘビ鍵 オンラインランキング</title><link rel=\"stylesheet\" href=\"style.css\"></head>\n"
         "<body><header><h1>ヘビ鍵 オンラインランキング</h1><nav><a href=\"index.htm\">全モード</a>";
  for (int m = 1; m <= 4; ++m) {
    out += " <a href=\"";
    out += ModePageName(m);
    out += "\">";
    out += HtmlEscape(ModeName(m));
    out += "</a>";
  }
  out += "</nav></header>\n<main>\n";
  for (int m = 1; m <= 4; ++m) {
    if (only_mode && m != only_mode) continue;
    AppendTable(out, standings[static_cast<std::size_t>(m - 1)], m, today);
  }
  // The footer states how many entries each mode shows and when the page was built.
  out += "</main>\n<footer><p>各モードのベスト";
  out += std::to_string(kPageEntries);
  out += "。<span class=\"today\">赤字</span>は今日の登録です。更新 ";
  out += HtmlEscape(DateText(now));
  out += "</p></footer></body></html>\n";
  return out;
}

// Each entry is preceded by a comma except the first; an empty list gives "entries":[]. "time" is
// the raw seconds value next to the formatted "date", and "today" uses the same day test as the
// HTML rows.
std::string RenderJson(const std::vector<StoredEntry>& entries, int mode, std::time_t now) {
  const std::string today = DateText(now).substr(0, 8);
  std::string out = "{\"mode\":" + std::to_string(mode) + ",\"mode_name\":\"" + JsonEscape(ModeName(mode)) +
                    "\",\"entries\":[";
  int place = 0;
  for (const StoredEntry& e : entries) {
    if (place) out += ',';
    ++place;
    out += "{\"place\":" + std::to_string(place);
    out += ",\"name\":\"" + JsonEscape(e.entry.name);
    out += "\",\"score\":" + std::to_string(e.entry.score);
    out += ",\"grade\":\"" + JsonEscape(RankGrade(e.entry.score, mode - 1));
    out += "\",\"comment\":\"" + JsonEscape(e.entry.comment);
    out += "\",\"date\":\"" + JsonEscape(DateText(e.entry.received_at));
    out += "\",\"time\":" + std::to_string(e.entry.received_at);
    out += ",\"today\":";
    out += IsToday(e.entry.received_at, today) ? "true" : "false";
    out += '}';
  }
  out += "]}\n";
  return out;
}

// Returns a view of a string literal, so it stays valid for the whole run. The class names match
// the markup above. Below 40rem the date column is hidden, and a dark colour scheme switches the
// colours.
std::string_view StyleSheet() {
  return R"css(:root{color-scheme:light dark}
body{margin:0 auto;max-width:60rem;padding:0 .5rem 2rem;font-family:"IPAGothic","IPAexGothic","Noto Sans CJK JP",sans-serif;line-height:1.5;background:#fdfdf8;color:#111}
header h1{font-size:1.4rem;margin:.8rem 0 .2rem}
nav a{display:inline-block;margin:.2rem .6rem .2rem 0;padding:.1rem .5rem;border:1px solid #888;border-radius:.3rem;text-decoration:none}
h2{font-size:1.2rem;margin:1.2rem 0 .4rem;border-bottom:2px solid #0a6}
table{border-collapse:collapse;width:100%;table-layout:fixed}
th,td{padding:.25rem .4rem;border-bottom:1px solid #ccc;text-align:left;vertical-align:top}
th:nth-child(1){width:3.5rem}th:nth-child(3){width:5.5rem}th:nth-child(4){width:3.5rem}th:nth-child(6){width:8.5rem}
td.place,td.score,td.grade{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.name,td.comment{overflow-wrap:anywhere}
td.date{white-space:nowrap;font-size:.9em}
.today,.today td{color:#d00}
footer{margin-top:1.5rem;font-size:.9em;color:#555}
@media (max-width:40rem){th:nth-child(6),td.date{display:none}th,td{padding:.2rem}
th:nth-child(1){width:2.2rem}th:nth-child(3){width:4.2rem}th:nth-child(4){width:2.4rem}}
@media (prefers-color-scheme:dark){body{background:#111;color:#eee}.today,.today td{color:#f66}footer{color:#aaa}}
)css";
}

}  // namespace hk::ranking_server
