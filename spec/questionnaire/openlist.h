// Open code lists: the codes of a question whose list grows while stations
// interview (a code block with count kOpenList) are held in the job's case
// data file, not in the compiled questionnaire. The compiler makes each
// such question's list record; the interview adds codes; readers find a
// code's text through the list directory. Records of the case data file's
// length L, numbers little-endian, every record read under a shareable
// lock released at once (on the network).
//
//   header (record 1)  u32 at 28: first record of the directory, 0 none yet
//                      (made by qdt_code_list_directory, casedata/qdt/qdt.h)
//   directory record   u16 15 at 0, the link fields at 2 (next) and 6
//                      (back), from 12 S = (L - 12) / 4 u32 slots: question
//                      q's slot is slot (q - 1) mod S of directory record
//                      first + (q - 1) div S (the records are consecutive);
//                      0: the question has no list yet
//   list record        u16 16 at 0 (17 a continuation), u32 next at 2; in
//                      the first record the list's first code (u16 at 12)
//                      and its number of codes (u16 at 14), then one u32
//                      text-chain record per code from 16, at most
//                      (L - 20) / 4 - 1 of them; a continuation's from 12,
//                      (L - 12) / 4 of them
//   text record        u32 next at 2, the text from 12 up to a zero byte
#pragma once

#include <cstdint>
#include <string>

#include "casedata/qdt/qdt.h"

namespace zq {

constexpr int kCodeListFirst = 12;      // a list's first code
constexpr int kCodeListCount = 14;      // its number of codes
constexpr int kCodeListTexts = 16;      // the first record's texts
constexpr int kCodeTextAt = 12;         // a text record's text

inline int code_list_directory_slots(int length) { return (length - 12) / 4; }
inline int code_list_first_texts(int length) { return (length - 20) / 4 - 1; }
inline int code_list_more_texts(int length) { return (length - 12) / 4; }

// A record of the case data file read under its shareable lock; false past
// the end of the file.
bool qdt_record_shared(QdtHandle& h, uint32_t record, std::string& out);
// Question q's list record in the directory; 0 when the file has no
// directory or the question no list.
uint32_t code_list_of(QdtHandle& h, int q);
// The first code and the number of codes of question q's open list; false
// when the file has no directory (codes then 0).
bool code_list_range(QdtHandle& h, int q, int& first, int& count);
// The text of a code of question q's open list, without trailing blanks;
// empty when there is none.
std::string open_list_text(int question, int code);

}  // namespace zq
