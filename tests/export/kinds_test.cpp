// EXPORT's card and command kinds on the fixture job: each setup file
// against its golden file, and the data read back through what the setup
// says of them (pandas over the described cards, a decoder of punched
// columns, the dictionary's and the definition file's columns, the edit
// specification's value conditions, the command file's variable list).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tab/spec/spectext.h"
#include "tests/export/export_fixture.h"
#include "tests/support/results_dump.h"

namespace zq::test {
namespace {

std::string left(std::string t, size_t w) {
  t.resize(w, ' ');
  return t;
}

const std::vector<std::string> kCommon = {"N", "", "", "", "", "0", "N", "", "OUT"};

std::vector<std::string> form(std::vector<std::string> more) {
  std::vector<std::string> f = kCommon;
  f.insert(f.end(), more.begin(), more.end());
  return f;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// A card name ("Q7A2", "Q9M1", "Q3_4") as the statistics kinds' letter
// name of the same variable ("G#B", "I#1", "C#D").
std::string letter_name(const std::string& q) {
  if (q == "Case") return q;
  size_t i = 1;
  int n = 0;
  while (i < q.size() && std::isdigit(static_cast<unsigned char>(q[i]))) n = n * 10 + (q[i++] - '0');
  std::string out(1, static_cast<char>('A' + n - 1));
  out += '#';
  if (i >= q.size()) return out;
  int k = std::atoi(q.c_str() + i + 1);
  if (q[i] == 'M') return out + std::to_string(k);
  return out + static_cast<char>('A' + k - 1);  // a loop's iteration or a code's position
}

class Kinds : public Export {
 protected:
  // A table of named values per case against the fixture.
  void expect_named(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<std::string>> t{{}};
    for (const std::string& n : names) t[0].push_back(letter_name(n));
    t.insert(t.end(), rows.begin(), rows.end());
    expect_rows(t);
  }
  // Kind 5 exported with the argument: its setup against the golden file,
  // then every element's condition tried on every case's cards.
  void check_axes(const std::string& argument, const std::string& golden);
};

// Kind 2: the variable list names the fields of each case, a text taking
// exactly its width (the comment, 40 characters).
TEST_F(Kinds, CommandFileIsReadByItsVariableList) {
  ASSERT_EQ(export_with("COMMANDS", form({"N", "0"})), 0) << testing::PrintToString(tab_shown);
  std::vector<std::string> l = lines_of(read_file(data_file("OUT.CMD")));
  size_t setup_end = std::find(l.begin(), l.end(), "DATA") - l.begin();
  ASSERT_LT(setup_end, l.size());
  std::string setup;
  for (size_t i = 0; i <= setup_end; ++i) setup += l[i] + "\n";
  expect_golden("kind2.CMD", setup);
  std::string list;
  for (size_t i = 1; i < setup_end; ++i) list += l[i];
  std::vector<std::string> names;
  std::stringstream entries(list.substr(list.find(',') + 1));
  for (std::string e; std::getline(entries, e, ',');) {
    if (size_t open = e.find("(1-"); open != std::string::npos) {
      for (int m = 1; m <= std::atoi(e.c_str() + open + 3); ++m) names.push_back(e.substr(0, open) + std::to_string(m));
    } else {
      names.push_back(e);
    }
  }
  ASSERT_EQ(l.back(), "END DATA");
  std::vector<std::vector<std::string>> rows;
  for (size_t i = setup_end + 1; i + 1 < l.size();) {
    ASSERT_EQ(l[i][0], '+') << i;
    std::vector<std::string> row{l[i].substr(1)};
    std::string joined;
    for (++i; i + 1 < l.size() && l[i][0] != '+'; ++i) joined += (joined.empty() ? "" : ",") + l[i];
    size_t at = 0;
    for (const std::string& n : names) {
      size_t end = n == "Q6" ? at + 40 : std::min(joined.find(',', at), joined.size());
      row.push_back(joined.substr(at, end - at));
      at = end + 1;
    }
    rows.push_back(row);
  }
  names.insert(names.begin(), "Case");
  expect_named(names, rows);
}

// Kind 2's list names a question's mentions as one entry only where they
// are its stem and their numbers: the second set of a question listed
// twice ("Q9M1_2"..), which no "(1-m)" entry can name, is listed name by
// name, not as a second "Q9M(1-3)".
TEST_F(Kinds, CommandFileListsMentionsNamedApartOneByOne) {
  ASSERT_EQ(export_with("COMMANDS", {"N", "1,9,9", "", "", "", "0", "N", "", "OUT", "N", "0"}), 0)
      << testing::PrintToString(tab_shown);
  std::vector<std::string> l = lines_of(read_file(data_file("OUT.CMD")));
  size_t setup_end = std::find(l.begin(), l.end(), "DATA") - l.begin();
  ASSERT_LT(setup_end, l.size());
  std::string list;
  for (size_t i = 1; i < setup_end; ++i) list += l[i];
  EXPECT_EQ(list, "VARIABLES,Q1,Q9M(1-3),Q9M1_2,Q9M2_2,Q9M3_2");
}

// Kind 6: pandas reads the comma-separated cards with read_fwf over the
// description's widths (each field one column more, for its separator).
TEST_F(Kinds, DescribedCardsAreReadByPandas) {
  ASSERT_EQ(export_with("DESCRIBED", form({"N", "N", "80"})), 0) << testing::PrintToString(tab_shown);
  expect_golden("kind6.DES", read_file(data_file("OUT.DES")));
  expect_golden("kind6.LAB", read_file(data_file("OUT.LAB")));
  if (!installed(kPython) || run_program(kPython, {"-c", "import pandas"}).exit_code != 0)
    GTEST_SKIP() << "pandas is not installed: the reading is skipped";
  write_file(data_file("read.script"),
             "import sys, pandas as pd\n"
             "des = open(sys.argv[1]).read().splitlines()\n"
             "pos = 1 - int(des[0].split()[-1])\n"
             "cols, names = [(0, pos - 1)], ['Case']\n"
             "for l in des[3:]:\n"
             "    name, w, fields = l.split()[0], int(l[55:63]), int(l[63:71])\n"
             "    for f in range(fields):\n"
             "        names.append(name if fields == 1 else name + (str(f + 1) if name.endswith('M') else '_' + str(f + 1)))\n"
             "        cols.append((pos, pos + w - 1))\n"
             "        pos += w\n"
             "d = pd.read_fwf(sys.argv[2], colspecs=[(a, b) for a, b in cols], header=None, names=names, dtype=str,\n"
             "                keep_default_na=False)\n"
             "d.to_csv(sys.argv[3], index=False)\n");
  ProcessResult r = run_program(kPython, {data_file("read.script"), data_file("OUT.DES"), data_file("OUT.CRD"),
                                          data_file("back.csv")});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::vector<std::string>> rows = csv_rows(read_file(data_file("back.csv")));
  std::vector<std::string> names = rows[0];
  rows.erase(rows.begin());
  expect_named(names, rows);
  // Every field is preceded by its separator.
  std::string first = lines_of(read_file(data_file("OUT.CRD")))[0];
  EXPECT_EQ(first[2], ',') << first;
}

// The column map lines of a .DES or .MAP: name, card, first column,
// columns and fields.
struct MapLine {
  std::string name;
  int card = 0, first = 0, width = 0, fields = 0;
};
std::vector<MapLine> map_lines(const std::string& text) {
  std::vector<MapLine> out;
  std::vector<std::string> l = lines_of(text);
  for (size_t i = 3; i < l.size(); ++i) {
    MapLine m;
    m.name = l[i].substr(0, l[i].find(' '));
    std::istringstream nums(l[i].substr(39));
    nums >> m.card >> m.first >> m.width >> m.fields;
    out.push_back(m);
  }
  return out;
}

// The character a punched column stands for (the rows of the card code),
// 0 for none.
char unpunch(uint16_t column) {
  auto row = [&](int r) { return (column >> (11 - (r == 12 ? 0 : r == 11 ? 1 : r + 2))) & 1; };
  int digit = -1, count = 0;
  for (int d = 0; d <= 9; ++d)
    if (row(d)) digit = d, ++count;
  bool z = row(12), e = row(11);
  if (column == 0) return ' ';
  if (!z && !e && count == 1) return static_cast<char>('0' + digit);
  if (count == 1 && digit >= 1) {
    if (z && !e && !row(0)) return static_cast<char>('A' + digit - 1);
    if (e && !z && !row(0)) return static_cast<char>('J' + digit - 1);
  }
  if (count == 2 && row(0) && digit >= 2 && !z && !e) return static_cast<char>('S' + digit - 2);
  if (count == 2 && row(0) && digit >= 1 && z) return static_cast<char>('a' + digit - 1);
  if (count == 1 && z && e) return static_cast<char>('j' + digit - 1);
  if (count == 2 && row(0) && e && digit >= 2) return static_cast<char>('s' + digit - 2);
  // The signs the fixture's texts hold.
  if (row(8) && row(7) && count == 2 && !z && !e) return '"';
  if (row(8) && row(5) && count == 2 && !z && !e) return '\'';
  if (row(8) && row(3) && row(0) && count == 3) return ',';
  if (row(8) && row(3) && z && count == 2) return '.';
  return '?';
}

// Kind 7: a decoder of the punched records, by the description's columns.
TEST_F(Kinds, BinaryCardsAreDecodedByTheirDescription) {
  ASSERT_EQ(export_with("BINARY", form({"N", "0", "N", "2", "N", "12"})), 0) << testing::PrintToString(tab_shown);
  std::vector<MapLine> map = map_lines(read_file(data_file("OUT.DES")));
  expect_golden("kind7.DES", read_file(data_file("OUT.DES")));
  int cards = 0;
  for (const MapLine& m : map) cards = std::max(cards, m.card);
  std::string bytes = read_file(data_file("OUT.CRD"));
  size_t record = 160;
  ASSERT_EQ(bytes.size(), record * static_cast<size_t>(cards) * data.size());
  std::vector<std::string> names{"Case"};
  std::vector<std::vector<std::string>> rows;
  for (size_t k = 0; k < data.size(); ++k) {
    auto column = [&](int card, int col) {
      size_t at = (k * static_cast<size_t>(cards) + static_cast<size_t>(card - 1)) * record + 2 * static_cast<size_t>(col - 1);
      return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 6) | static_cast<uint8_t>(bytes[at + 1]));
    };
    std::vector<std::string> row;
    std::string id;
    for (int c = 1; c <= 2; ++c) id += unpunch(column(1, c));  // the identifier's two digits
    row.push_back(id);
    for (const MapLine& m : map) {
      if (m.name == "Q3") {
        uint16_t col = column(m.card, m.first);
        for (int code = 1; code <= 4; ++code) {
          if (k == 0) names.push_back("Q3_" + std::to_string(code));
          int r = code;  // codes 1 to 9 are rows 1 to 9
          row.push_back(((col >> (11 - (r + 2))) & 1) ? "1" : "0");
        }
        continue;
      }
      for (int f = 0; f < m.fields; ++f) {
        if (k == 0) names.push_back(m.fields > 1 ? m.name + std::to_string(f + 1) : m.name);
        std::string t;
        for (int c = 0; c < m.width; ++c) t += unpunch(column(m.card, m.first + f * m.width + c));
        t.erase(0, m.name == "Q6" ? 0 : t.find_first_not_of(' '));
        row.push_back(t.find_first_not_of(' ') == std::string::npos && m.name != "Q6" ? "0" : t);
      }
    }
    rows.push_back(row);
  }
  expect_named(names, rows);
}


// The card name of a variable by its label, as the dictionary and the
// definition file give it ("R2 - Station" is the loop's second pass).
std::string name_by_label(const std::string& label) {
  static const std::map<std::string, std::string> own = {{"Gender", "Q1"}, {"Age", "Q2"},     {"Channels", "Q3"},
                                                         {"Hours", "Q4"},  {"Spend", "Q5"},   {"Comment", "Q6"},
                                                         {"Brands", "Q9"}, {"Station", "Q7"}, {"More", "Q8"}};
  if (label.size() > 5 && label[0] == 'R' && label.substr(2, 3) == " - ")
    return own.at(label.substr(5)) + "A" + label.substr(1, 1);
  return own.at(label);
}

// The cards of each case in a card file, joined.
std::vector<std::string> case_records(const std::string& file, size_t cases, size_t width) {
  std::vector<std::string> l = lines_of(read_file(file));
  std::vector<std::string> out;
  if (cases == 0 || l.size() % cases != 0) return out;
  size_t per = l.size() / cases;
  for (size_t k = 0; k < cases; ++k) {
    std::string r;
    for (size_t c = 0; c < per; ++c) {
      std::string card = l[k * per + c];
      card.resize(width, ' ');
      r += card;
    }
    out.push_back(r);
  }
  return out;
}

// A field's value as the tests compare it: blanks as 0, a text as it is.
std::string value_of(const std::string& field, bool text) {
  if (text) return field;
  return field.find_first_not_of(' ') == std::string::npos ? "0" : field;
}

// Kind 8: the dictionary's T records give each variable's columns over
// the cards of a case taken together.
TEST_F(Kinds, DictionaryColumnsReadTheCards) {
  ASSERT_EQ(export_with("DICTIONARY", form({"N", "0", "80"})), 0) << testing::PrintToString(tab_shown);
  std::string osi = read_file(data_file("OUT.OSI"));
  expect_golden("kind8.OSI", osi);
  std::vector<std::string> records = case_records(data_file("OUT.CRD"), data.size(), 80);
  ASSERT_EQ(records.size(), data.size());
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows(data.size());
  for (const std::string& t : lines_of(osi)) {
    if (t[0] != 'T') continue;
    int q = std::atoi(t.substr(6, 5).c_str());
    std::string label = t.substr(14, 24);
    label.erase(label.find_last_not_of(' ') + 1);
    size_t first = static_cast<size_t>(std::atoi(t.substr(41, 5).c_str())), width = static_cast<size_t>(std::atoi(t.substr(46, 3).c_str()));
    std::string name = q == 0 ? "Case" : q == 9 ? "Q9M" + label.substr(1, 1) : name_by_label(label);
    for (size_t k = 0; k < data.size(); ++k) {
      std::string f = records[k].substr(first - 1, width);
      if (q == 3) {
        for (size_t c = 0; c < 4; ++c) rows[k].push_back(f[c] == '1' ? "1" : "0");
      } else {
        rows[k].push_back(value_of(f, q == 6));
      }
    }
    if (q == 3) {
      for (int c = 1; c <= 4; ++c) names.push_back("Q3_" + std::to_string(c));
    } else {
      names.push_back(name);
    }
  }
  expect_named(names, rows);
}

// Modes TAKEN and CARDS in the dictionary kind: a dictionary describes
// cards of one length per case, so the loop's cards, one set for each
// station taken, get a dictionary and card file of their own (OUT_Q7), the
// station's code among their variables; the case's own dictionary and
// cards keep the rest. Each dictionary's columns read its cards. The
// fixture's one loop level makes the two modes write alike.
TEST_F(Kinds, DictionaryOfALoopOnCardsOfItsOwnReadsThem) {
  struct Field {
    int q = 0;
    size_t first = 0, width = 0;
    std::string label;
  };
  auto fields = [](const std::string& osi) {
    std::vector<Field> out;
    for (const std::string& t : lines_of(osi)) {
      if (t[0] != 'T') continue;
      Field f{std::atoi(t.substr(6, 5).c_str()), static_cast<size_t>(std::atoi(t.substr(41, 5).c_str())),
              static_cast<size_t>(std::atoi(t.substr(46, 3).c_str())), t.substr(14, 24)};
      f.label.erase(f.label.find_last_not_of(' ') + 1);
      out.push_back(f);
    }
    return out;
  };
  std::string written;
  for (const char* argument : {"DICTIONARY TAKEN", "DICTIONARY CARDS"}) {
    SCOPED_TRACE(argument);
    ASSERT_EQ(export_with(argument, form({"N", "0", "80"})), 0) << testing::PrintToString(tab_shown);
    std::string osi = read_file(data_file("OUT.OSI")), loop_osi = read_file(data_file("OUT_Q7.OSI"));
    std::string both = osi + "(OUT_Q7.OSI)\n" + loop_osi;
    if (written.empty()) expect_golden("kind8_taken.OSI", both);
    else EXPECT_EQ(both, written);
    written = both;
    // The case's own cards: every variable but the loop's.
    std::vector<std::string> records = case_records(data_file("OUT.CRD"), data.size(), 80);
    ASSERT_EQ(records.size(), data.size());
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows(data.size());
    for (const Field& f : fields(osi)) {
      ASSERT_NE(f.q, 7);
      ASSERT_NE(f.q, 8);
      for (size_t k = 0; k < data.size(); ++k) {
        std::string v = records[k].substr(f.first - 1, f.width);
        if (f.q == 3) {
          for (size_t c = 0; c < 4; ++c) rows[k].push_back(v[c] == '1' ? "1" : "0");
        } else {
          rows[k].push_back(value_of(v, f.q == 6));
        }
      }
      if (f.q == 3) {
        for (int c = 1; c <= 4; ++c) names.push_back("Q3_" + std::to_string(c));
      } else {
        names.push_back(f.q == 0 ? "Case" : f.q == 9 ? "Q9M" + f.label.substr(1, 1) : name_by_label(f.label));
      }
    }
    expect_named(names, rows);
    // The loop's cards: the identifier, the station's code, the station
    // and the "more" answer, one card for each station taken.
    std::vector<Field> loop = fields(loop_osi);
    ASSERT_EQ(loop.size(), 4u);
    EXPECT_EQ(loop[0].q, 0);
    EXPECT_EQ(loop[1].q, 7);
    EXPECT_EQ(loop[2].q, 7);
    EXPECT_EQ(loop[3].q, 8);
    std::vector<std::string> cards = lines_of(read_file(data_file("OUT_Q7.CRD")));
    size_t at = 0;
    for (size_t k = 0; k < data.size(); ++k) {
      std::vector<int> sorted = data[k].stations;
      std::sort(sorted.begin(), sorted.end());
      for (int station : sorted) {
        ASSERT_LT(at, cards.size()) << "case " << k + 1;
        const std::string& card = cards[at++];
        EXPECT_EQ(card.size(), 80u);
        auto field = [&](const Field& f) { return std::atoi(card.substr(f.first - 1, f.width).c_str()); };
        EXPECT_EQ(field(loop[0]), static_cast<int>(k) + 1);
        EXPECT_EQ(field(loop[1]), station) << "case " << k + 1;
        EXPECT_EQ(field(loop[2]), station) << "case " << k + 1;
        EXPECT_EQ(field(loop[3]), station == data[k].stations.back() ? 2 : 1) << "case " << k + 1;
      }
    }
    EXPECT_EQ(at, cards.size());
  }
}

// The export section's code labels: line 88 names the labels of missing
// data, lines 90 and 91 label two extra codes above every coded
// question's own. Kind 8 gives a coded variable's first two codes with
// such labels as its missing values and leaves them out of its label
// records; a number's missing values are nines ended by its format's digit
// (question 4: "'7"), else by 9 less the commas of line 88 (question 5).
// "+" among the exclusions adds each question's text.
TEST_F(Kinds, DictionaryMarksMissingAndExtraCodes) {
  empty_job();
  make_job(20, {spec_line('L', {"88"}, "Don't say,Refused"), spec_line('L', {"90"}, "X=Not asked;"),
                spec_line('L', {"91"}, "=Refused; more")},
           "N3'7");
  ASSERT_EQ(export_with("DICTIONARY", {"N", "", "", "", "+", "0", "N", "", "OUT", "N", "0", "80"}), 0)
      << testing::PrintToString(tab_shown);
  std::string osi = read_file(data_file("OUT.OSI"));
  expect_golden("kind8_missing.OSI", osi);
  std::map<int, std::string> t, l;
  std::map<int, std::vector<std::string>> texts;
  for (const std::string& r : lines_of(osi)) {
    int q = std::atoi(r.substr(6, 5).c_str());
    if (r[0] == 'T' && !t.count(q)) t[q] = r;
    if (r[0] == 'L' && !l.count(q)) l[q] = r;
    if (r[0] == 'Q') texts[q].push_back(r.substr(15, 56));
  }
  auto missing = [&](int q) { return t[q].substr(55, 7) + "|" + t[q].substr(64, 7); };
  EXPECT_EQ(missing(1), "      4|      0");  // gender: 3 not asked, 4 refused
  EXPECT_EQ(missing(2), "      4|      6");  // age: 4 don't say, 5 not asked, 6 refused
  EXPECT_EQ(missing(4), "    997|    998");
  EXPECT_EQ(missing(5), "9999998|9999999");  // 10 columns, cut to the field
  EXPECT_EQ(missing(7), "      5|      0");
  EXPECT_EQ(l[1].substr(15, 56), left("    1Male         2Female       3Not aske", 56));
  EXPECT_EQ(l[2].substr(15, 56), left("    118-29        230-44        345+          5Not aske", 56));
  EXPECT_EQ(t[2].substr(46, 3), "  1");  // six codes: still one digit
  ASSERT_EQ(texts[2].size(), 1u);
  EXPECT_EQ(texts[2][0], left("Age", 56));
  ASSERT_EQ(texts[9].size(), 1u);  // once for the question, not per mention
}

// A coded question with "Q" in its format is punched in card images: a
// row of "1234567890-&" per code, twelve codes a column, so 14 codes take
// two columns; no answer leaves the columns blank. The column map and the
// dictionary give the punched width.
TEST_F(Kinds, PunchedCodesTakeTwelveRowsAColumn) {
  std::vector<std::string> text = {q_line(1, "", "Region"), spec_line('V', {}, "Q")};
  for (int c = 1; c <= 14; ++c) text.push_back(c_line(c, "R" + std::to_string(c)));
  text.push_back(q_line(2, "", "Month"));
  text.push_back(spec_line('V', {}, "Q"));
  for (int c = 1; c <= 12; ++c) text.push_back(c_line(c, "M" + std::to_string(c)));
  empty_job();
  questionnaire(text);
  std::string special(1, static_cast<char>(code_chars().special_base));
  cases({{"11", "11"}, {"12", "3"}, {"13", "12"}, {"14", special}});
  questionnaire_load(kLoadExport);
  ASSERT_EQ(export_with("CARDS", form({"0", "80", "2"})), 0) << testing::PrintToString(tab_shown);
  std::vector<std::string> cards = lines_of(read_file(data_file("OUT.CRD")));
  ASSERT_EQ(cards.size(), 4u);
  const char* const want[] = {"101- -", "201& 3", "301 1&", "401 2 "};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(cards[k].substr(0, 6), want[k]) << k;
  std::vector<std::string> map = lines_of(read_file(data_file("OUT.MAP")));
  ASSERT_GE(map.size(), 5u);
  EXPECT_EQ(std::atoi(map[3].substr(55, 8).c_str()), 2) << map[3];
  EXPECT_EQ(std::atoi(map[4].substr(55, 8).c_str()), 1) << map[4];
  ASSERT_EQ(export_with("DICTIONARY", form({"N", "0", "80"})), 0) << testing::PrintToString(tab_shown);
  std::vector<std::string> osi = lines_of(read_file(data_file("OUT.OSI")));
  ASSERT_GE(osi.size(), 3u);
  EXPECT_EQ(osi[2].substr(41, 8), "    4  2") << osi[2];
  cards = lines_of(read_file(data_file("OUT.CRD")));
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].substr(0, 6), "101- -");
  // The axes find each code in its row: 11 the "-" of the first column,
  // 13 and 14 the rows 1 and 2 of the second, 12 of the month the "&".
  ASSERT_EQ(export_with("AXES", form({"N", "0", "80", "0", "N", "2", "N", "1", "N", "0", "N", "N", "60", "0", "N"})), 0)
      << testing::PrintToString(tab_shown);
  std::string qts = read_file(data_file("OUT.QTS"));
  for (const char* element : {"R11;c=c104'-'", "R13;c=c105'1'", "R14;c=c105'2'", "R1;c=c104'1'", "M12;c=c106'&'"})
    EXPECT_NE(qts.find(element), std::string::npos) << element << "\n" << qts;
  cards = lines_of(read_file(data_file("OUT.QTD")));
  ASSERT_EQ(cards.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    cards[k].resize(6, ' ');
    EXPECT_EQ(cards[k], want[k]) << k;
  }
}

// Kind 9: the definition file's item lines give each variable's columns
// in the data file, one record a case.
TEST_F(Kinds, DefinitionFileColumnsReadTheData) {
  ASSERT_EQ(export_with("DEFINITION", form({"N", "0", "0", "N", "2", "N"})), 0) << testing::PrintToString(tab_shown);
  std::vector<std::string> def = lines_of(read_file(data_file("OUT.DEF")));
  std::vector<std::string> stable = def;
  stable[1] = ";(the date and time of the export)";
  std::string text;
  for (const std::string& l : stable) text += l + "\n";
  expect_golden("kind9.DEF", text);
  EXPECT_EQ(def.back(), "N" + std::to_string(data.size()));
  std::vector<std::string> records = lines_of(read_file(data_file("OUT.DAT")));
  ASSERT_EQ(records.size(), data.size());
  std::vector<std::string> names{"Case"};
  std::vector<std::vector<std::string>> rows(data.size());
  for (size_t k = 0; k < data.size(); ++k) rows[k].push_back(records[k].substr(0, 2));
  for (const std::string& l : def) {
    if (l[0] != 'i') continue;
    std::string name = name_by_label(l.substr(1, l.find('|') - 1));
    std::istringstream rest(l.substr(l.find('|') + 1));
    std::vector<std::string> tok;
    for (std::string w; rest >> w;) tok.push_back(w);
    char flag = std::isdigit(static_cast<unsigned char>(tok[0][0])) ? 0 : tok[0][0];
    int width = 1, first = 0, last = 0;
    for (const std::string& w : tok) {
      if (w[0] == 'F' || w[0] == 'M') width = std::atoi(w.c_str() + 1);
      else if (w[0] == '-') last = -std::atoi(w.c_str());
      else if (std::isdigit(static_cast<unsigned char>(w[0]))) first = std::atoi(w.c_str());
    }
    int fields = flag == '^' ? last - first + 1 : flag == '*' ? (last - first + 1) / width : 1;
    if (flag == '^') width = 1;
    for (int f = 0; f < fields; ++f) {
      names.push_back(flag == '^' ? name + "_" + std::to_string(f + 1) : flag == '*' ? name + "M" + std::to_string(f + 1) : name);
      for (size_t k = 0; k < data.size(); ++k)
        rows[k].push_back(value_of(records[k].substr(static_cast<size_t>(first - 1 + f * width), static_cast<size_t>(width)),
                                   name == "Q6"));
    }
  }
  expect_named(names, rows);
}

// Kind 10: each table's value conditions, tried on the cards of every
// case, count the cases the fixture gives that code.
TEST_F(Kinds, EditTablesCountTheFixturesAnswers) {
  ASSERT_EQ(export_with("EDIT", form({"N", "0", "80", "0", "N", "2", "N"})), 0) << testing::PrintToString(tab_shown);
  std::string e = read_file(data_file("OUT.E"));
  expect_golden("kind10.E", e);
  std::vector<std::string> cards = lines_of(read_file(data_file("OUT.C")));
  size_t per = cards.size() / data.size();
  ASSERT_EQ(per * data.size(), cards.size());
  // Whether case k's cards meet one test: "c!cc-v", or "R(c!cc:cc,v)".
  auto meets = [&](size_t k, const std::string& test) {
    bool ranged = test.rfind("R(", 0) == 0;
    std::string t = ranged ? test.substr(2, test.size() - 3) : test;
    size_t bang = t.find('!');
    size_t card = static_cast<size_t>(std::atoi(t.c_str())), col = static_cast<size_t>(std::atoi(t.c_str() + bang + 1));
    size_t last = col;
    if (size_t colon = t.find(':'); colon != std::string::npos) last = static_cast<size_t>(std::atoi(t.c_str() + colon + 1));
    std::string value = t.substr(t.find(ranged ? ',' : '-') + 1);
    std::string line = cards[k * per + card - 1];
    line.resize(std::max(line.size(), last), ' ');
    return line.substr(col - 1, last - col + 1) == value;
  };
  static const std::map<std::string, std::map<std::string, int>> codes = {
      {"Gender", {{"Male", 1}, {"Female", 2}}},
      {"Age", {{"18-29", 1}, {"30-44", 2}, {"45+", 3}, {"Don't say", 4}}},
      {"Channels", {{"TV", 1}, {"Radio", 2}, {"Paper, daily", 3}, {"Say \"other\"", 4}}},
      {"Station", {{"R1", 1}, {"R2", 2}, {"R3", 3}}},
      {"More", {{"Yes", 1}, {"No", 2}}},
      {"Brands", {{"B1", 1}, {"B2", 2}, {"B3", 3}, {"B4", 4}, {"B5", 5}}}};
  std::string title, pass;
  int checked = 0;
  for (const std::string& l : lines_of(e)) {
    if (l.rfind("TABLE", 0) == 0) title.clear(), pass.clear();
    else if (l.rfind("T /* ", 0) == 0) pass = l.substr(5, 2);
    else if (l.rfind("T ", 0) == 0) title = l.substr(2);
    if (l.rfind("R ", 0) != 0 || l.rfind("R Range;", 0) == 0) continue;
    std::string label = l.substr(2, l.find(";(") - 2);
    std::string conds = l.substr(l.find(";(") + 2);
    conds.pop_back();
    std::vector<std::string> tests;
    std::stringstream split(conds);
    for (std::string t; std::getline(split, t, '/');) tests.push_back(t);
    int code = codes.at(title).at(label);
    std::string name = name_by_label(pass.empty() ? title : pass + " - " + title);
    for (size_t k = 0; k < data.size(); ++k) {
      std::map<std::string, std::string> want = expected(k);
      std::string n = letter_name(name);
      bool given = name == "Q3" ? want[n + static_cast<char>('A' + code - 1)] == "1"
                   : name == "Q9" ? want["I#1"] == std::to_string(code) || want["I#2"] == std::to_string(code) ||
                                        want["I#3"] == std::to_string(code)
                                  : want[n] == std::to_string(code);
      bool met = std::any_of(tests.begin(), tests.end(), [&](const std::string& t) { return meets(k, t); });
      EXPECT_EQ(met, given) << l << " case " << k + 1;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 2 + 4 + 4 + 3 * 3 + 3 * 2 + 5);
}

// Kind 5: each element's condition on the card columns ("c" card and
// column and the punch, or a field's columns equal to the code), tried on
// every case's cards, holds for the cases the fixture gives that code; a
// column of several punches is one "(...)" group.
// Mode ALL lays the loop out iteration by iteration, and the elements
// find its columns the same way.
TEST_F(Kinds, AxesElementsCountTheFixturesAnswers) {
  for (const char* mode : {"", " ALL"}) {
    SCOPED_TRACE(mode);
    check_axes(std::string("AXES") + mode, *mode ? "kind5_all.QTS" : "kind5.QTS");
  }
}

void Kinds::check_axes(const std::string& argument, const std::string& golden) {
  ASSERT_EQ(export_with(argument, form({"N", "0", "80", "0", "N", "2", "N", "1", "N", "0", "N", "N", "60", "0", "N"})), 0)
      << testing::PrintToString(tab_shown);
  std::string qts = read_file(data_file("OUT.QTS"));
  expect_golden(golden, qts);
  std::vector<std::vector<std::string>> columns;  // per case and card, the columns
  std::vector<std::string> cards = lines_of(read_file(data_file("OUT.QTD")));
  size_t per = cards.size() / data.size();
  ASSERT_EQ(per * data.size(), cards.size());
  for (const std::string& card : cards) {
    std::vector<std::string> cols;
    for (size_t i = 0; i < card.size(); ++i) {
      size_t close = card[i] == '(' ? card.find(')', i) : i;
      cols.push_back(card.substr(i, close - i + 1));
      i = close;
    }
    columns.push_back(cols);
  }
  auto column = [&](size_t k, const std::string& ref) {
    size_t card = static_cast<size_t>(ref[0] - '0'), col = static_cast<size_t>(std::atoi(ref.c_str() + 1));
    const std::vector<std::string>& c = columns[k * per + card - 1];
    return col <= c.size() ? c[col - 1] : std::string(" ");
  };
  auto meets = [&](size_t k, const std::string& cond) {
    if (cond.rfind("c(", 0) == 0) {
      std::string a = cond.substr(2, cond.find(',') - 2), b = cond.substr(cond.find(',') + 1, cond.find(')') - cond.find(',') - 1);
      std::string value = cond.substr(cond.find("=$") + 2);
      value.pop_back();
      std::string got;
      for (int c = std::atoi(a.c_str() + 1); c <= std::atoi(b.c_str() + 1); ++c)
        got += column(k, a.substr(0, 1) + (c < 10 ? "0" : "") + std::to_string(c));
      return got == value;
    }
    std::string ref = cond.substr(1, cond.find('\'') - 1);
    char punch = cond[cond.find('\'') + 1];
    std::string col = column(k, ref);
    return col[0] == '(' ? col.find(punch) != std::string::npos : col[0] == punch;
  };
  static const std::map<std::string, std::map<std::string, int>> codes = {
      {"Q1", {{"Male", 1}, {"Female", 2}}},
      {"Q2", {{"18-29", 1}, {"30-44", 2}, {"45+", 3}, {"Don't say", 4}}},
      {"Q3", {{"TV", 1}, {"Radio", 2}, {"Paper, daily", 3}, {"Say \"other\"", 4}}},
      {"Q7", {{"R1", 1}, {"R2", 2}, {"R3", 3}}},
      {"Q8", {{"Yes", 1}, {"No", 2}}},
      {"Q9", {{"B1", 1}, {"B2", 2}, {"B3", 3}, {"B4", 4}, {"B5", 5}}}};
  std::vector<std::string> lines = lines_of(qts);
  std::string name;
  int mention = 0, checked = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("*include ", 0) == 0) {
      std::vector<std::string> more = lines_of(read_file(data_file(l.substr(9))));
      lines.insert(lines.begin() + static_cast<long>(i) + 1, more.begin(), more.end());
      continue;
    }
    if (l.rfind("l ", 0) == 0) name = l.substr(2, l.find(';') == std::string::npos ? std::string::npos : l.find(';') - 2);
    if (l.rfind("n23Mention", 0) == 0) mention = l.size() > 11 ? std::atoi(l.c_str() + 11) : 1;
    if (l.rfind("n01", 0) != 0 || l.find("=$A") != std::string::npos) continue;
    std::string label = l.substr(3, l.find(";c=") - 3), cond = l.substr(l.find(";c=") + 3);
    std::string q = name.substr(0, name.find_first_of("AM_", 1));
    int code = codes.at(q).at(label);
    for (size_t k = 0; k < data.size(); ++k) {
      std::map<std::string, std::string> want = expected(k);
      std::string n = letter_name(name);
      bool given = q == "Q3"   ? want[n + static_cast<char>('A' + code - 1)] == "1"
                   : q == "Q9" ? want["I#" + std::to_string(mention)] == std::to_string(code)
                               : want[n] == std::to_string(code);
      EXPECT_EQ(meets(k, cond), given) << l << " case " << k + 1;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 2 + 4 + 4 + 3 * 3 + 3 * 2 + 3 * 5);
}

// The card and column of each field a setup names, in the order it names
// them, each once: kind 5's element conditions ("c", the card and two
// digits of column), kind 9's item lines (after the "T" line of their
// card, the first column the last number), kind 10's value conditions
// ("card!column").
std::vector<std::pair<int, int>> named_fields(int kind, std::vector<std::string> lines, const std::string& dir) {
  std::vector<std::pair<int, int>> out;
  auto add = [&](int card, int column) {
    if (std::find(out.begin(), out.end(), std::make_pair(card, column)) == out.end()) out.emplace_back(card, column);
  };
  int card = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("*include ", 0) == 0) {
      std::vector<std::string> more = lines_of(read_file(dir + l.substr(9)));
      lines.insert(lines.begin() + static_cast<long>(i) + 1, more.begin(), more.end());
    } else if (kind == 5 && l.rfind("n01", 0) == 0 && l.find(";c=c") != std::string::npos && l.find("=$") == std::string::npos) {
      std::string ref = l.substr(l.find(";c=c") + 4);
      add(ref[0] - '0', std::atoi(ref.substr(1, 2).c_str()));
    } else if (kind == 9 && l[0] == 'T') {
      card = std::atoi(l.c_str() + 1);
    } else if (kind == 9 && l[0] == 'i') {
      std::istringstream rest(l.substr(l.find('|') + 1));
      int first = 0;
      for (std::string w; rest >> w;)
        if (std::isdigit(static_cast<unsigned char>(w[0]))) first = std::atoi(w.c_str());
      add(card, first);
    } else if (kind == 10 && l.rfind("R ", 0) == 0 && l.find('!') != std::string::npos) {
      size_t bang = l.find('!');
      size_t from = l.find_last_not_of("0123456789", bang - 1) + 1;
      add(std::atoi(l.c_str() + from), std::atoi(l.c_str() + bang + 1));
    }
  }
  return out;
}

// Modes TAKEN and CARDS in the kinds that describe their cards for
// tabulation packages: after a case's own cards, one card for each
// station it took, in code order, the station's code after the card
// number; the setup names the loop's fields (the key, the station, the
// "more" question) on that card, where the cards hold them. The
// fixture's one loop level makes the two modes write alike.
TEST_F(Kinds, ModesTakenAndCardsPutTheLoopOnCardsTheSetupNames) {
  struct Kind {
    const char* word;
    int kind;
    std::vector<std::string> form;
    const char *setup, *data, *golden;
    size_t front;  // identifier, card number (kind 9: and the depth digit)
  };
  for (const Kind& k : std::vector<Kind>{
           {"AXES", 5, form({"N", "0", "80", "0", "N", "2", "N", "1", "N", "0", "N", "N", "60", "0", "N"}), "OUT.QTS",
            "OUT.QTD", "kind5_taken.QTS", 4},
           {"DEFINITION", 9, form({"N", "0", "0", "N", "2", "N"}), "OUT.DEF", "OUT.DAT", "kind9_taken.DEF", 5},
           {"EDIT", 10, form({"N", "0", "80", "0", "N", "2", "N"}), "OUT.E", "OUT.C", "kind10_taken.E", 4}}) {
    std::string written;
    for (const char* mode : {" TAKEN", " CARDS"}) {
      SCOPED_TRACE(std::string(k.word) + mode);
      ASSERT_EQ(export_with(k.word + std::string(mode), k.form), 0) << testing::PrintToString(tab_shown);
      std::vector<std::string> setup = lines_of(read_file(data_file(k.setup)));
      if (k.kind == 9) setup[1] = ";(the date and time of the export)";
      std::string text;
      for (const std::string& l : setup) text += l + "\n";
      if (written.empty()) expect_golden(k.golden, text);
      else EXPECT_EQ(text, written);
      written = text;
      std::vector<std::pair<int, int>> fields = named_fields(k.kind, setup, data_file(""));
      ASSERT_GE(fields.size(), 3u);
      // The loop's cards come last: its key, the station, the "more" question.
      std::vector<std::pair<int, int>> loop(fields.end() - 3, fields.end());
      int block = loop[0].first;
      ASSERT_TRUE(loop[1].first == block && loop[2].first == block) << testing::PrintToString(fields);
      for (const auto& f : fields) EXPECT_TRUE(f.first < block || f.first == block) << f.first;
      auto at = [](const std::string& card, int column) {
        return column <= static_cast<int>(card.size()) ? card.substr(static_cast<size_t>(column - 1), 1) : std::string(" ");
      };
      std::vector<std::string> cards = lines_of(read_file(data_file(k.data)));
      std::string number = (block < 10 ? "0" : "") + std::to_string(block);
      size_t line = 0;
      for (size_t c = 0; c < data.size(); ++c) {
        std::string id = (c < 9 ? "0" : "") + std::to_string(c + 1);
        for (; line < cards.size() && cards[line].substr(2, 2) != number; ++line)
          ASSERT_EQ(cards[line].substr(0, 2), id) << "line " << line;
        std::vector<int> sorted = data[c].stations;
        std::sort(sorted.begin(), sorted.end());
        for (int station : sorted) {
          ASSERT_LT(line, cards.size()) << "case " << c + 1;
          const std::string& card = cards[line++];
          EXPECT_EQ(card.substr(0, 4), id + number) << "case " << c + 1;
          if (k.kind == 9) {
            EXPECT_EQ(card.substr(4, 1), "1") << "the loop depth, case " << c + 1;
          }
          EXPECT_EQ(card.substr(k.front, 1), std::to_string(station)) << "the key, case " << c + 1;
          EXPECT_EQ(at(card, loop[0].second), std::to_string(station)) << "case " << c + 1;
          EXPECT_EQ(at(card, loop[1].second), std::to_string(station)) << "case " << c + 1;
          EXPECT_EQ(at(card, loop[2].second), station == data[c].stations.back() ? "2" : "1") << "case " << c + 1;
        }
      }
      EXPECT_EQ(line, cards.size());
    }
  }
}

TEST_F(Kinds, CardNumbersThatWouldNotFitAreRefused) {
  EXPECT_EQ(export_with("EDIT", form({"N", "0", "10", "0", "N", "1", "N"})), -1);
  EXPECT_TRUE(was_shown(7132)) << testing::PrintToString(tab_shown);
  EXPECT_FALSE(there(data_file("OUT.E")));
  EXPECT_FALSE(there(data_file("OUT.C")));
}

// A record width that leaves no column after the case identifier and the
// card number (or a loop's keys) is refused at once, naming the columns
// needed.
TEST_F(Kinds, ARecordWidthWithoutRoomForAFieldIsRefused) {
  for (const char* argument : {"CARDS", "CARDS TAKEN"}) {
    tab_shown.clear();
    int width = std::string(argument) == "CARDS" ? 4 : 5;  // identifier 2, card number 2 (and the key 1)
    EXPECT_EQ(export_with(argument, {"N", "", "", "", "", "0", "N", "", "OUT", "0", std::to_string(width), "2"}), -1);
    EXPECT_EQ(tab_shown, std::vector<int>{7133}) << argument;
    EXPECT_FALSE(there(data_file("OUT.CRD"))) << argument;
  }
}


// Each export of the demo installation's Export menu runs with the values
// its form offers and writes every case.
TEST_F(Kinds, EachExportOfTheDemoMenuWritesEveryCase) {
  std::ifstream menu(std::string(ZQ_SOURCE_DIR) + "/data/demo/ZQ.MNU");
  std::vector<std::string> arguments;
  bool in_export = false;
  for (std::string l; std::getline(menu, l);) {
    if (!l.empty() && l[0] == '%') in_export = l == "%EXPORT";
    else if (in_export && l.rfind(" EXPORT ", 0) == 0) arguments.push_back(l.substr(8));
  }
  ASSERT_EQ(arguments.size(), 12u);
  std::vector<int> kinds;
  for (size_t k = 0; k < arguments.size(); ++k) {
    std::vector<std::string> offered(kCommon.size(), "=");
    offered.back() = "MENU" + std::to_string(k);
    ASSERT_EQ(export_with(arguments[k], offered), 0) << arguments[k] << testing::PrintToString(tab_shown);
    const ExportState& s = export_state();
    kinds.push_back(s.params.kind);
    EXPECT_EQ(s.exported, static_cast<long>(data.size())) << arguments[k];
    EXPECT_FALSE(s.files.empty()) << arguments[k];
    for (const std::string& f : s.files) EXPECT_GT(std::ifstream(f, std::ios::ate).tellg(), 0) << f;
  }
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Beside the cards, a table specification of the exported variables: a
// golden file; VALTAB compiles it from the job's own specification
// ("/INCLUDE"), and TAB's table of each coded question and iteration counts
// the codes the cards hold there.
TEST_F(Kinds, TableSpecificationBesideTheCardsCountsTheirCodes) {
  JobState& j = job_state();
  j.table_letter = 'A';
  j.table_name = "A";
  ASSERT_EQ(export_with("CARDS", form({"0", "80", "2", "Y"})), 0) << testing::PrintToString(tab_shown);
  std::vector<std::string> lines;
  ASSERT_TRUE(spec_text_read("DEMO_", 1, lines));
  std::string spc;
  for (const std::string& l : lines) spc += l + "\n";
  expect_golden("cards_tables.spc", spc);
  // The table of each T record, with the variable its first heading names.
  std::vector<std::string> names;
  std::string name;
  for (const std::string& l : lines_of(spc)) {
    if (l.rfind("H 10", 0) == 0 && name.empty()) name = l.substr(21, l.find(' ', 21) - 21);
    if (l.rfind("T", 0) == 0) names.push_back(name), name.clear();
  }
  ASSERT_EQ(names.size(), 2u + 1 + 3 + 3 + 3 + 1);
  ASSERT_EQ(compile_tables({"/INCLUDE DEMO_", "E"}), 0) << testing::PrintToString(shown);
  ASSERT_EQ(tab_all(), 0) << testing::PrintToString(tab_shown);
  std::string d = results_dump(results_base());
  int checked = 0;
  for (size_t t = 0; t < names.size(); ++t) {
    int q = std::atoi(names[t].c_str() + 1);
    if (q == 4 || q == 5 || q == 6) continue;  // numbers and texts: not codes
    size_t at = d.find("table " + std::to_string(t + 1) + ":");
    ASSERT_NE(at, std::string::npos) << t + 1 << d;
    size_t row = d.find("  row 1:", at);
    std::istringstream cells(d.substr(row + 8, d.find('\n', row) - row - 8));
    std::vector<double> got;
    for (double v; cells >> v;) got.push_back(v);
    std::string n = letter_name(names[t]);
    const int codes[] = {0, 2, 4, 4, 0, 0, 0, 3, 2, 5};
    for (int code = 1; code <= codes[q]; ++code) {
      double want = 0;
      for (size_t k = 0; k < data.size(); ++k) {
        std::map<std::string, std::string> v = expected(k);
        if (q == 3) want += v["C#" + std::string(1, static_cast<char>('A' + code - 1))] == "1";
        else if (q == 9) for (int m = 1; m <= 3; ++m) want += v["I#" + std::to_string(m)] == std::to_string(code);
        else want += v[n] == std::to_string(code);
      }
      ASSERT_LT(static_cast<size_t>(code), got.size()) << names[t];
      EXPECT_EQ(got[static_cast<size_t>(code)], want) << names[t] << " code " << code;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 2 + 1 + 3 + 3 + 1);
  // The SAS program gets the same tables (its flags of one question's codes
  // are one table); without the choice nothing is written beside it.
  lines.clear();
  ASSERT_EQ(export_with("SAS", form({"N", "0", "Y"})), 0) << testing::PrintToString(tab_shown);
  ASSERT_TRUE(spec_text_read("DEMO_", 1, lines));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("T", 0) == 0; }),
            static_cast<long>(names.size()));
  std::remove((dir.path() + "DEMO_.SPC").c_str());
  ASSERT_EQ(export_with("SAS", form({"N", "0", "N"})), 0);
  EXPECT_FALSE(there(dir.path() + "DEMO_.SPC"));
}

}  // namespace
}  // namespace zq::test
