// Opening files into edit buffers and writing them back.
//
// File types: 0 questionnaire, 1 table and 2 sample specification (.SPC),
// 3 plain text, 4 settings file. A specification is kept either as a work
// file of its own (signature 0xFF "ZQC", the type in byte 9) or as plain
// text, as users write it in any text editor and keep it in version control;
// both are opened the same way and saving keeps the form the file had. A
// text file that holds no signature is plain text (type 3) unless the caller
// opens it as a specification. A text file's work file takes its header
// values (number width, separator, layout level) from the settings a new
// work file takes them from. Text is kept byte for byte: line ends (LF or
// CR LF), a last line without a line end, tabs, and characters written as
// UTF-8 (taken as code page 437 and written back as UTF-8) all survive a
// round trip.
//
// Names (the station number s, three characters padded with '$'):
//   work file  the path up to its extension, "." and s (SURVEY.$$5)
//   backup     SURVEY.SPC -> SURVEY.BK!; any other name -> the name + ".BK!"
//              (SURVEY.TXT -> SURVEY.TXT.BK!), a name without extension + "!"
//              after ".BK!" (SURVEY -> SURVEY.BK!!), so no two backups meet.
//
// Open flags: 1 work on a copy (saving keeps the old file as the backup),
// 2 show a progress bar while copying, 4 keep no question index (readers),
// 8 read-only. Readers (4 or 8) never write: a work file is read in place
// read-only, and a text file is read into a private work file. An editing
// buffer always works on a private work file, so quitting without saving
// leaves the file as it was; saving writes the new file beside the old one
// and renames it over (after keeping the backup), so a crash never leaves a
// file cut short. A work file that an earlier run left behind is offered
// for recovery, or kept under a new name, never deleted.
//
// While a buffer is open its file's in-use semaphore is held (whenever the
// network layer is on): a second station that opens the file is asked to
// wait and try again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/editor/edbuf.h"

namespace zq {

constexpr int kOpenCopy = 1;
constexpr int kOpenProgress = 2;
constexpr int kOpenNoIndex = 4;
constexpr int kOpenReadOnly = 8;

// Opens name + ".SPC" (a name with no directory is taken in the job
// directory) as a specification of the type: true when open and current.
bool edbuf_open(std::string_view name, int slot, int type, int flags);
// Opens a path as given. type is the type of a file that does not exist yet
// (-1: the user is asked); an existing work file's type comes from the file.
bool edbuf_load(std::string_view path, int slot, int type, int flags);
// Closes the current buffer, writing it back when save is set: 1, 0 when
// there is no current buffer.
int edbuf_close(bool save);
// Closes every buffer without saving.
void edbuf_close_all();

// 0-4 from a work file's header; 3 for anything else (or a missing file).
int file_type_of(std::string_view path);
std::string work_file_name(std::string_view path, int station);
std::string backup_file_name(std::string_view path);
// The path without its extension (a '.' before the last separator does not count).
std::string path_without_extension(std::string_view path);
// Two paths name the same file when their full paths without extensions
// are equal, ignoring case.
bool same_edit_file(std::string_view a, std::string_view b);
// The line-drawing character that separates the parts of "/" lines.
uint8_t current_separator();

// The in-use semaphore of a file: true when it may be opened (handle 0
// without the network layer).
bool job_semaphore_open(std::string_view path, bool sharing, uint32_t& handle);

// Copies a file in 2048-byte blocks to a new file (never over one); false
// when it could not be read or written.
bool Copy(std::string_view from, std::string_view to, bool progress);

// Writes the current buffer's lines (the end line left out) as a text file
// in the buffer's text form, beside the file and renamed over it.
bool edbuf_write_text(const std::string& path);

// Saves a buffer that stays open: its file made from the lines (the
// buffer's own, or what the editor gives in their place) in the form it
// has (a work file compact, with the current question index; a text with
// its line ends and characters; a settings file's records), written
// beside, synced and renamed over, the old file kept as the backup when
// backup is set. Then the buffer counts no changes and is marked written.
// False when the file could not be written: it is then as it was, and the
// buffer as it was.
bool edbuf_save_lines(EditBuffer& b, const std::vector<std::string>& lines, bool backup);
// The same from views of the lines (the buffer's own, through LineViews).
bool edbuf_save_views(EditBuffer& b, const std::vector<std::string_view>& lines, bool backup);

// Rebuilds a work file compactly (after it grew past its limit, or was
// written under another code page): its lines are copied in order into a new
// work file, the old file becomes the backup.
int workfile_rebuild(std::string_view path, int file_type, bool no_index);

}  // namespace zq
