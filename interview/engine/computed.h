// Computed answers: questions that are not asked (the letter T) get their
// answer from the engine: the date of the interview and its parts, the
// station, the elapsed time, the answer of another question and the like.
// The question's first action line (an 'A' item of its record) names what
// to compute in its field 1 and gives its arguments: field 3 (usually a
// question number), field 5, the letter of field 2 and the text of field
// 11. computed_answer puts the value into the current line.
//
//   number  value
//   0-3, 18-25, 28-31, 33, 35-37, 40, 43-45, 49-51, 55-58
//           an overlay field (the blank code in mode 2)
//   4       the station number          5   the job title
//   6       the date value as a number  7   the year   8  the year modulo 100
//   9, 10   the second and third date part (month and day)
//   11      the weekday + 1 (Sunday 1)
//   12      the date as three numbers with "/", in the date order
//   13      the time value in days (minutes / 1440)
//   14      the value of the expression of field 11: terms Qn (question
//           n's answer read as a number) or numbers, joined by + - * /
//           from left to right; 0 without one
//   15, 16  characters 1-2 and 4-5 of the date text
//   17      the first n characters of the date text (n field 3, 5 when 0)
//   26      days from the date in question field 3's answer to today, + 1
//   27      the interview's start value        34  question field 3's answer
//   38      the current answer after its last item separator
//   39      the date of question field 3's answer with the loop number
//           added as days
//   41      the time now as a number (minutes since midnight)
//   46      the interview count of the run
//   47      the date in the era form: letter, year of the era, "/", month, "/", day
//   48      the date and time of the case data file as a date text
//   52      item n (field 5) of the list that question field 3's answer holds
//   53, 54  the data file's case count and its last case number
//   42      no computation (the line is left as it is)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// What the engine computes from outside itself (filled by the parts that
// own it; null gives the blank answer).
struct ComputedHooks {
  // The overlay field of a number.
  std::string (*overlay_field)(int number) = nullptr;
};
ComputedHooks& computed_hooks();

// The first action line of a question: its number (field 1), the letter of
// field 2, fields 3 and 5, and the text of field 11.
struct ComputedAction {
  bool found = false;
  int number = 0;
  char letter = ' ';
  char letter4 = ' ', letter10 = ' ';  // the letters of fields 4 and 10
  int first = 0, second = 0;
  std::string text;
};
ComputedAction computed_action(int qn);
// True when question qn's answer comes from an overlay field: answers of
// its own questions, asked of the interviewer, not a value derived here.
bool computed_is_overlay(int qn);

// Computes the current question's answer into the current line; its
// length. mode 2 takes the stored values of other questions.
int computed_answer(int mode);

// The text of question qn's answer between its recorded positions, empty
// when it has none.
std::string answer_text_item(int qn);
// The text of qn's answer used in computations: with stored, the recorded
// item; else its last item. Empty for 0.
std::string answer_value_text(int qn, bool stored);
// The seconds of the day minus t (86,400 added when negative); kept as the
// engine's elapsed time.
int elapsed_seconds(int t);

// The date parts: year, month, day, weekday (0 Sunday).
struct DateParts {
  int year = 0, month = 0, day = 0, weekday = 0;
  int32_t minutes = 0;  // the day's minute count (time of day included)
};
// The interview's date parts (its start time).
DateParts interview_date();
// The value of a question's arithmetic expression (computation 14), as a
// number's text: whole numbers without a fraction, others to at most four
// places. A division by 0 gives 0; text that is not a term is passed over.
std::string expression_answer(std::string_view expression, bool stored);

// Evaluates a date expression: terms of question references or numbers
// with '+' and '-', a blank, '/' or '0' closing each of the three date
// parts, then an offset in days; 'X' skipped, 'T' ends it. The day number
// (minute count / 1440) of the date plus the offset, its parts in parts;
// -1 when the date is none.
int32_t date_value(std::string_view expression, DateParts& parts, bool stored);

// The era form of a date: "R6/7/15".
std::string era_date(int year, int month, int day);

}  // namespace zq
