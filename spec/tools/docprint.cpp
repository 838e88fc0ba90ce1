// DOCPRINT's layout of the pages: the page header, headings, blocks, the
// counting and printing passes and the contents.
#include "spec/tools/docprint.h"

#include <algorithm>

#include "shell/core/forms.h"

namespace zq {

namespace {

constexpr int kMsgContents = 6040;
constexpr int kHeaderLines = 4;

// One line of the topics printed: its flags and text, and for a topic's
// heading line the index of its title.
struct PrintLine {
  uint8_t flags = 0;
  std::string text;
  int title = -1;
};

// The title's text as a line: the topic number and its heading.
std::string title_text(const DocFile& doc, uint32_t offset) {
  DocTitle t;
  return doc_title_at(doc, offset, t) ? t.text : std::string();
}

// The lines of the titles first .. last, topic after topic, each ending
// with its end mark.
std::vector<PrintLine> topic_lines(const DocFile& doc, const std::vector<uint32_t>& titles, int first, int last) {
  std::vector<PrintLine> out;
  for (int k = first; k <= last && static_cast<size_t>(k) < titles.size(); ++k) {
    DocTitle t;
    if (!doc_title_at(doc, titles[static_cast<size_t>(k)], t) || (t.link & kDocAlias)) continue;
    DocLine line;
    line.offset = t.link & kDocOffsetMask;
    bool first_line = true;
    for (bool more = doc_read_line(line, doc); more; more = doc_next_line(line, doc)) {
      PrintLine p{line.flags, line.text, -1};
      if (first_line && (line.flags & kDocHeading)) {
        p.title = k;
        p.text = t.text;
      }
      first_line = false;
      out.push_back(std::move(p));
    }
    out.push_back({kDocEnd, {}, -1});
  }
  return out;
}

// The layout of the pages, counting or printing.
struct Layout {
  Layout(const DocPage& p, ReportOut* o, std::vector<int>& pages, std::string t = {})
      : page(p), out(o), page_of(pages), title(std::move(t)) {}
  const DocPage& page;
  ReportOut* out = nullptr;  // null: the counting pass
  std::vector<int>& page_of;
  std::string title;
  int number = 0, used = 0;
  std::string heading;
  bool cont = false;

  std::string margin() const { return std::string(static_cast<size_t>(page.margin), ' '); }

  // A heading: up to and including the first blank after its leading
  // blanks plain, the rest in bold.
  std::string bold(const std::string& text) const {
    size_t lead = text.find_first_not_of(' ');
    size_t blank = lead == std::string::npos ? std::string::npos : text.find(' ', lead);
    if (blank == std::string::npos) return page.bold_on + text + page.bold_off;
    return text.substr(0, blank + 1) + page.bold_on + text.substr(blank + 1) + page.bold_off;
  }

  bool emit(const std::string& text) { return !out || out->line(text); }

  // The header of a page: the title line with the page number, the
  // heading in force.
  bool header() {
    ++number;
    used = kHeaderLines;
    std::string mid = "- " + title + " " + std::to_string(number) + " -";
    int pad = std::max(0, (page.width - page.margin - static_cast<int>(mid.size())) / 2);
    bool ok = emit(margin() + std::string(static_cast<size_t>(pad), ' ') + mid) && emit("") &&
              emit(margin() + bold(heading) + (cont ? " (cont)" : "")) && emit("");
    cont = true;
    return ok;
  }

  bool new_page() {
    if (out && !out->new_page()) return false;
    return header();
  }

  bool print(const std::string& text) {
    ++used;
    return emit(text.empty() ? std::string() : margin() + text);
  }

  // A heading line met: its page, and it is the heading in force.
  void heading_met(const PrintLine& l, int at_page) {
    if (l.title >= 0 && static_cast<size_t>(l.title) < page_of.size()) page_of[static_cast<size_t>(l.title)] = at_page;
    heading = l.text;
    cont = false;
  }

  bool print_heading(const PrintLine& l) {
    heading_met(l, number);
    bool ok = print(bold(l.text));
    cont = true;
    return ok;
  }

  bool full() const { return used >= page.length; }

  bool block(const std::vector<PrintLine>& s, size_t& i);
  bool run(const std::vector<PrintLine>& s);
};

bool is_heading(const PrintLine& l) { return (l.flags & kDocHeading) && !(l.flags & kDocEnd); }
bool is_empty(const PrintLine& l) { return !(l.flags & (kDocHeading | kDocEnd)) && l.text.find_first_not_of(' ') == std::string::npos; }

// A block (lines of flag 1): on a new page when it does not fit on this
// one; a block longer than a page is printed across pages whole.
bool Layout::block(const std::vector<PrintLine>& s, size_t& i) {
  size_t end = i;
  while (end < s.size() && (s[end].flags & kDocBlock) && !(s[end].flags & kDocEnd)) ++end;
  int lines = static_cast<int>(end - i);
  if (used + lines >= page.length && used > kHeaderLines) {
    while (i < end && (is_empty(s[i]) || is_heading(s[i]))) {
      if (is_heading(s[i])) heading_met(s[i], number + 1);
      ++i;
    }
    if (!new_page()) return false;
  }
  for (; i < end; ++i) {
    if (full() && !new_page()) return false;
    if (!(is_heading(s[i]) ? print_heading(s[i]) : print(s[i].text))) return false;
  }
  return true;
}

bool Layout::run(const std::vector<PrintLine>& s) {
  // The first title's heading is the heading of the first page.
  size_t i = 0;
  if (!s.empty() && is_heading(s[0])) heading_met(s[i++], 1);
  if (!header()) return false;
  while (i < s.size()) {
    const PrintLine& l = s[i];
    if (l.flags & kDocEnd) {
      ++i;
    } else if (l.flags & kDocBlock) {
      if (!block(s, i)) return false;
    } else {
      if (!(is_heading(l) ? print_heading(l) : print(l.text))) return false;
      ++i;
    }
    size_t next = i;
    while (next < s.size() && (s[next].flags & kDocEnd)) ++next;
    bool heading_near = next < s.size() && is_heading(s[next]) && page.length - used < kHeaderLines;
    if (!full() && !heading_near) continue;
    while (i < s.size() && (is_empty(s[i]) || (s[i].flags & kDocEnd))) ++i;
    if (i >= s.size()) break;
    if (is_heading(s[i])) {
      heading_met(s[i], number + 1);
      ++i;
      while (i < s.size() && is_empty(s[i])) ++i;
    }
    if (!new_page()) return false;
  }
  return true;
}

// The contents: each title with its page, dotted out to the width.
bool contents(const DocFile& doc, const std::vector<uint32_t>& titles, int first, int last, const DocPage& page,
              const std::vector<int>& page_of, ReportOut& out) {
  std::vector<int> ignored(page_of.size());
  Layout l{page, &out, ignored};
  int width = page.width - page.margin - 5 + static_cast<int>(page.bold_on.size() + page.bold_off.size());
  int used = 0;
  bool first_page = true;
  for (int k = std::max(first, 0); k <= last && static_cast<size_t>(k) < titles.size(); ++k) {
    if (used % page.length == 0) {
      if (!first_page && !out.new_page()) return false;
      first_page = false;
      if (!out.line(l.margin() + msg_line(kMsgContents, 0)) || !out.line("") || !out.line("")) return false;
      used = 3;
    }
    std::string entry = l.bold(title_text(doc, titles[static_cast<size_t>(k)]));
    int dots = std::max(1, width - static_cast<int>(entry.size()));
    if (!out.line(l.margin() + entry + std::string(static_cast<size_t>(dots), '.') +
                  std::to_string(page_of[static_cast<size_t>(k)])))
      return false;
    ++used;
  }
  return out.new_page();
}

}  // namespace

int docprint_margin(int width) { return width <= 88 ? 0 : 8; }

bool docprint_print(const DocFile& doc, int first, int last, const DocPage& page, ReportOut& out, std::vector<int>* pages) {
  std::vector<uint32_t> titles = doc_title_list(doc);
  std::vector<PrintLine> lines = topic_lines(doc, titles, first, last);
  std::string title = titles.empty() ? std::string() : title_text(doc, titles[0]);
  title = title.substr(std::min(title.size(), title.find(' ') == std::string::npos ? title.size() : title.find(' ') + 1));
  std::vector<int> page_of(titles.size(), 0);
  {
    Layout counting{page, nullptr, page_of, title};
    counting.run(lines);
  }
  if (!contents(doc, titles, first, last, page, page_of, out)) return false;
  std::vector<int> printed(titles.size(), 0);
  Layout printing{page, &out, printed, title};
  bool ok = printing.run(lines);
  if (pages) *pages = printed;
  return ok;
}

}  // namespace zq
