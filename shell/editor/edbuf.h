// Edit buffers: every text that the system edits or compiles line by line
// (questionnaire, table and sample specifications, plain text files, the
// settings files) is held in an edit buffer while it is open. The lines live
// in a work file on disk; only the current line is held in memory.
//
// Work file: a random file of 128-byte records numbered from 1, all fields
// little-endian.
//   record 1 (EditFileHeader), bytes 26-127 zero:
//     0  4  signature 0xFF "ZQC" (the four bytes that open the message file)
//     4  2  record length, 128
//     6  2  0
//     8  1  0
//     9  1  file type 0..4 (kFileQuestionnaire .. kFileSettings)
//    10  1  layout level: 1 when question lines are in the current layout
//    11  1  1 once the number width at 22 is valid
//    12  4  next free record number (3 in a new file)
//    16  2  record number of the first line (2 in a new file)
//    18  2  number of lines, the end line included (1 in a new file)
//    20  2  record number of the saved question index (0 none)
//    22  2  number width, 3 or 4
//    24  2  separator character of the "/" lines (low byte)
//   every other record (LineRecord):
//     0  2  previous line's record (0: the first line)
//     2  2  next line's record (0: this is the end line)
//     4  2  continuation record (0: none)
//     6 122 text, padded with zero bytes
// A longer line goes on in the text of its continuation records. The last
// line is the end line (122 '-' in a new file): never deleted or replaced,
// never written out when the file is saved as text. Records are never freed
// or reused: a replaced or deleted line stays in the file, unlinked, where
// undo can link it in again. Links are 16-bit: no allocation goes past
// record 0xD000, and a file whose counters are past it is refused for editing.
//
// Reading a specification (what the compiler and the checkers need):
//   edbuf_open(name, kSlotReader, type, kOpenNoIndex) opens it read-only;
//   edbuf_top() goes to the first line; edbuf_text() is the current line;
//   edbuf_line_next() moves on and returns 0 at the end line (whose text is
//   not a line of the file); edbuf_close(false) ends. The number width of
//   the lines is edbuf_current()->width (and field_col uses it).
//
// Every line operation works on the current buffer. The buffer keeps a copy
// of its work file's records in memory, which every read takes; every write
// changes the copy and reaches the work file before the call returns (so a
// run that dies leaves a work file with every line it wrote), the records an
// operation changes written together, each run of adjacent records (a line's
// head and continuation records) in one call. The header's two counters
// (the next free record, the line count) are written only with its other
// fields: a work file left behind takes them again from its length and its
// lines when it is recovered. Read-only buffers (open flags
// 4 and 8) never write: insert, replace and unlink return 0 on them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

constexpr int kBufferSlots = 10;
constexpr int kSlotReader = 0;   // checkers and compilers
constexpr int kSlotEditor = 1;   // the editor
constexpr int kRecordSize = 128;
constexpr int kLineTextBytes = 122;
constexpr int kLinkPrev = 0, kLinkNext = 2, kLinkCont = 4, kLineText = 6;
constexpr uint32_t kMaxRecords = 0xD000;   // 53,248: links stay well inside 16 bits
constexpr int kUndoEntries = 100;
constexpr int kUndoEntrySize = 7;
// The type letters of question lines: letter k sets bit k of the mark mask.
inline constexpr char kMarkLetters[] = "MUFCRSELPXKTGQVB";

// File types (the buffer's and byte 9 of the header).
enum EditFileType : int {
  kFileQuestionnaire = 0, kFileTables = 1, kFileSample = 2, kFileText = 3, kFileSettings = 4,
};

// Buffer flags.
constexpr uint16_t kBufNew = 0x0001;        // the file did not exist when opened
constexpr uint16_t kBufReadOnly = 0x0004;   // nothing changes the text
constexpr uint16_t kBufCopy = 0x0008;       // copy mode: saving keeps the old file as the backup
constexpr uint16_t kBufNoIndex = 0x0010;    // no question index is kept
constexpr uint16_t kBufPrompt = 0x0020;     // field prompt shown without a work file
constexpr uint16_t kBufUpdate = 0x0040;     // the editor's update buffer
constexpr uint16_t kBufEditor = 0x0080;     // the editor's own buffer
constexpr uint16_t kBufWritten = 0x0100;    // written during the current editor run
constexpr uint16_t kBufConvert = 0x0200;    // needs the conversion of an older layout
constexpr uint16_t kBufBatch = 0x0400;      // batch mode: header counters kept here

// How the file behind the buffer is kept on disk, beside its type.
enum class FileForm : uint8_t {
  WorkFile,   // a work file of its own (types 0-2)
  Text,       // text lines (type 3, or a specification written as text)
  Settings,   // 128-byte setting records (type 4)
};

struct EditFileHeader {
  uint8_t file_type = 0;
  uint8_t layout_level = 1;
  uint8_t width_valid = 1;
  uint32_t next_free = 3;
  uint16_t first_line = 2;
  uint16_t lines = 1;
  uint16_t index_record = 0;
  uint16_t width = 3;
  uint16_t separator = 0;
};

// A question line of a buffer: its line number (0: a free entry), record
// and mark mask. The index keeps them sorted by line number.
struct QuestionIndexEntry {
  uint16_t line = 0, record = 0, mask = 0;
};

// One edit buffer (the fields the system gives a buffer, in that order,
// then what this implementation keeps beside them).
struct EditBuffer {
  int channel = 0;                // the open work file, 0 none
  std::string text;               // the current line's text
  std::string file_name;          // the path of the edited file
  std::string undo_ring;          // 100 entries of 7 bytes
  uint16_t file_type = 0;
  uint16_t open = 0;              // 1 while open, 0 once closing has begun
  std::string active_marks;       // attribute marks passed left of the cursor (display form)
  uint16_t flags = 0;
  uint16_t undo_head = 0, undo_tail = 0;
  uint16_t line_number = 0;       // from 1
  uint16_t record = 0;            // the current line's record
  uint16_t inserted = 0;          // lines inserted
  uint16_t row = 0;               // cursor row in the buffer's window
  uint16_t column = 0;            // cursor display column, from 0
  uint16_t offset = 0;            // cursor byte offset in the text
  uint16_t top_word = 0;          // cleared at the first line
  uint16_t first_column = 0;      // first displayed column (steps of 8)
  uint16_t line_kind = 0;         // 1 plain text lines, 0 specification lines
  int16_t window = 0;
  uint32_t changes = 0;           // since opened or last written
  uint16_t changed2 = 0;          // the editor's second change indicator
  int16_t layout_entry = -1;      // current layout entry, -1 none
  uint16_t qindex_pos = 0;        // index entry that governs the current line
  uint16_t mask = 0;              // its question's mark mask
  std::vector<QuestionIndexEntry> qindex = {QuestionIndexEntry{}};  // entry 0 is an empty entry
  uint16_t qindex_count = 1;      // the entries (the work file keeps 6 bytes each)
  uint32_t semaphore = 0;         // the in-use semaphore, 0 none
  uint16_t width = 3;             // number width of the lines, 3 or 4
  EditBuffer* linked = nullptr;   // shown with this one
  uint32_t autosave_timer = 0;

  // Beside them.
  unsigned char rec[kRecordSize] = {};  // the record buffer
  uint32_t rec_number = 0;              // the record it holds, 0 none
  std::string work_path;                // the work file
  bool own_work_file = false;           // the work file is ours (deleted on close)
  FileForm form = FileForm::WorkFile;
  bool crlf = false;                    // text form: lines ended by CR LF
  bool no_final_newline = false;        // text form: the last line had no line end
  bool utf8 = false;                    // text form: characters were written as UTF-8
  uint32_t batch_next = 0;              // batch mode: next free record
  uint32_t batch_lines = 0;             // batch mode: line count
  int qindex_holds = 0;                 // qindex_hold nesting
  int dirty = 0;                        // set by every change of the lines
  std::string image;                    // the work file's records: record r at (r - 1) * 128
  std::string disk_header;              // record 1 as last written to the work file
  std::vector<uint32_t> pending;        // records written inside an EditWrites scope
  int write_scopes = 0;                 // EditWrites nesting
};

// Gathers the records written to a buffer's work file while it lives and
// writes them when the outermost scope ends, each run of adjacent records in
// one call. Without a scope every record goes out as it is written.
class EditWrites {
 public:
  explicit EditWrites(EditBuffer& b);
  ~EditWrites();
  EditWrites(const EditWrites&) = delete;
  EditWrites& operator=(const EditWrites&) = delete;

 private:
  EditBuffer& b_;
  int unwinding_;
};

// What the layer asks of the screens above it; null entries do nothing.
struct EditBufferHooks {
  // An undo entry for a change of the current line (its editor owns the
  // ring's use; null: the entry goes into the buffer's ring).
  void (*undo_push)(EditBuffer& b, int type) = nullptr;
  // The editor's autosave routine, run by a timer after a change.
  void (*autosave)(void* buffer) = nullptr;
  // A question line was re-laid during an index rebuild (the editor's
  // field parser); null: the line is taken as it stands.
  void (*relayout_question)(EditBuffer& b) = nullptr;
};

// The cursor's place in a buffer (line, record, row, column, offset and the
// words beside them), kept around a walk through the lines and put back.
struct CursorPlace {
  uint16_t line_number = 0, record = 0, inserted = 0, row = 0, column = 0, offset = 0, top_word = 0,
           first_column = 0;
  std::string active_marks;
};
CursorPlace cursor_place(const EditBuffer& b);
// Puts the place back (the current line is read again when the record moved).
void cursor_place_restore(EditBuffer& b, const CursorPlace& p);

struct EditBuffersState {
  EditBuffer* slot[kBufferSlots] = {};
  EditBuffer* current = nullptr;
  EditBufferHooks hooks;
  bool undo_disabled = false;
  bool full_reported = false;   // the full work file was reported once
};
EditBuffersState& edbuf_state();
// Closes every buffer without saving and forgets the hooks (tests).
void edbuf_reset();

EditBuffer* edbuf_current();
std::string_view edbuf_text();

// ---- Slots ----
// The first empty slot of 1 to 9; 0 when none is free.
int free_handle_slot();
// Makes a buffer current; sets the line fields' number width from it (a
// buffer without one yet gets 4 when setting 60 is on, else 3).
void edbuf_select(EditBuffer* b);
// Adds n to the change count (and starts the autosave timer).
void edbuf_touch(EditBuffer* b, int n);
// Closes a buffer that is not current, with or without saving; the current
// buffer stays current.
void edbuf_close_other(EditBuffer* b, bool save);

// ---- Records (the current buffer) ----
EditFileHeader header_decode(const unsigned char* rec);
void header_encode(const EditFileHeader& h, unsigned char* rec);
// Reads record r into the record buffer; false beyond the end of the file.
bool edbuf_get(EditBuffer& b, uint32_t r);
void edbuf_put(EditBuffer& b, uint32_t r);
// A record read or written without the record buffer (which keeps the
// current line's record).
bool edbuf_record_read(const EditBuffer& b, uint32_t r, unsigned char* out);
void edbuf_record_write(EditBuffer& b, uint32_t r, const unsigned char* in);
// The records the work file holds (its length in records).
uint32_t edbuf_record_count(const EditBuffer& b);
// The buffer's copy of its work file made from bytes (a whole work file's
// image), written to the work file in one call when write is set.
void edbuf_take_image(EditBuffer& b, std::string image, bool write);
// The room an edited buffer's copy of image_bytes keeps for growing.
size_t edbuf_room_for(size_t image_bytes);
// The header's counters (next free record, line count) taken again from
// the records and the lines of the copy: a work file goes on writing its
// header only when more than these change, so one that a run left behind
// has them from its length and its lines.
void edbuf_counters_from_lines(EditBuffer& b);
// The header (record 1); reading and writing it leave the record buffer alone.
EditFileHeader edbuf_header(EditBuffer& b);
void edbuf_put_header(EditBuffer& b, const EditFileHeader& h);
// The line of a record: mode 1 the whole continuation chain, mode 2 the head
// record only; trailing zero bytes stripped; the record buffer holds the head
// record afterwards.
void edbuf_read_line(uint32_t record, int mode);
// Writes the current text into the record whose links are in the record
// buffer (mode 1 with a new continuation chain; mode 2 the head only).
void edbuf_write_line(uint32_t record, int mode);
// The text of the line whose head record is r, read from the buffer's copy
// (the record buffer and the cursor are left alone).
std::string edbuf_line_text(const EditBuffer& b, uint32_t r);
// The same without a copy where the line is one record: a view of the
// copy's bytes (else the text made in scratch); valid until the next change.
std::string_view edbuf_line_view(const EditBuffer& b, uint32_t r, std::string& scratch);
// Every line of a buffer in order, the end line left out (the cursor is
// left alone); a broken chain ends the list where it breaks.
std::vector<std::string> edbuf_lines(const EditBuffer& b);
// Lines as views: of the buffer's copy where a line is one record, else of
// a text kept here. Valid while the buffer is unchanged; not to be copied.
struct LineViews {
  std::vector<std::string_view> lines;
  std::deque<std::string> kept;
  LineViews() = default;
  LineViews(LineViews&&) = default;
  LineViews(const LineViews&) = delete;
  LineViews& operator=(const LineViews&) = delete;
  // The line whose head record is r, of buffer b.
  void add_line(const EditBuffer& b, uint32_t r);
};
// The same lines as edbuf_lines, as views.
LineViews edbuf_line_views(const EditBuffer& b);
// Calls f(record, is_end) for the head record of every line from the first,
// the end line last, by the links of the copy alone; a broken or looping
// chain ends the walk where it breaks.
template <class F>
void edbuf_walk(const EditBuffer& b, F f);
// Allocates the next record (zero-filled) and adds n to the line count;
// 0 when the work file would pass its limit (the record buffer is kept).
uint32_t edbuf_new_record(int n);
// Batch mode on and off: the header's counters are kept in the buffer.
void edbuf_cache_header(EditBuffer* b);
void edbuf_flush_header(EditBuffer* b);

// ---- Lines (the current buffer) ----
// Makes a record the current line (mode 1 whole, mode 2 head only).
void edbuf_seek(uint32_t record, int mode);
// The first line: field strings and cursor cleared, line number 1.
void edbuf_top();
// The next line's record, 0 at the end line (nothing moves).
uint32_t edbuf_line_next();
// Up to n lines on, as n calls of edbuf_line_next make them (the index told
// of each question line passed), but a line passed over is looked at in the
// copy without reading its text: only the line it stops on is read. The
// lines moved.
int edbuf_lines_forward(int n);
// The previous line's record, 0 at the first line.
uint32_t edbuf_line_prev();
// Links of the line list that undo and the block commands set: record p's
// next link (p 0: the header's first line), record x's previous link; and
// the header's line count changed by n.
void edbuf_link_next(uint32_t p, uint32_t to);
void edbuf_link_prev(uint32_t x, uint32_t to);
void edbuf_add_lines(int n);
// A new line before the current one, which it becomes (the line number
// stays): 1, 0 when the buffer cannot take it.
int edbuf_insert(std::string_view text);
// A new text for the current line: 1, 0 at the end line.
int edbuf_replace(std::string_view text);
// Takes the current line out; the next one becomes current: 1, 0 at the end line.
int edbuf_line_unlink();

// ---- Undo ring ----
// Pushes an entry of the current row, line number and record (nothing in
// batch mode or while undo is off); counts one change.
void undo_push(int type);
void undo_push_entry(EditBuffer& b, int type, uint16_t row, uint16_t line, uint16_t record);

// ---- Question index ----
// The mark mask of a question line: letters of "MUFCRSELPXKTGQVB" after the
// number in fields 1 to 3.
uint16_t question_mask(std::string_view text, int width);
void qindex_update(int kind, int record, int line, std::string_view text);
void qindex_locate();
void qindex_sort();
void qindex_save();
// Reads the saved index; false when it is shorter than its count says.
bool qindex_load();
void qindex_rebuild();
void qindex_hold();
void qindex_release();
// Entry k (0 the empty entry); an empty entry past the end.
QuestionIndexEntry qindex_entry(const EditBuffer& b, int k);

template <class F>
void edbuf_walk(const EditBuffer& b, F f) {
  unsigned char rec[kRecordSize];
  edbuf_record_read(b, 1, rec);
  uint32_t r = header_decode(rec).first_line;
  for (uint32_t steps = edbuf_record_count(b); r != 0 && steps > 0 && edbuf_record_read(b, r, rec); --steps) {
    uint32_t next = static_cast<uint32_t>(rec[kLinkNext] | rec[kLinkNext + 1] << 8);
    f(r, next == 0);
    if (next == 0) break;
    r = next;
  }
}

}  // namespace zq
