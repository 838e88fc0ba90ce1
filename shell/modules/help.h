// The help viewer: opens a document file at a topic (the current screen's
// help key, or the module's topic in the program's help file), shows it a
// page at a time, follows its references (nested up to four levels, deeper
// ones replace the topic shown), lists the topics, searches the text and
// switches to other documents. It runs inside a hot key and leaves the
// screen, the window and the key-map context as it found them.
#pragma once

#include <string>
#include <utility>

#include "shell/modules/docfile.h"

namespace zq {

struct HelpState {
  bool running = false;       // the re-entry guard
  // The question the interview asks while its help is on (0: none) and the
  // help document of its questionnaire (empty: the job's); the interview
  // sets them through QuestionHelp.
  int question = 0;
  std::string document;
  bool question_mode = false;  // the job's help document shows the question's topic
  int depth = 0;              // nested browses
  std::string search;         // kept between searches
  int status_window = -1, text_window = -1;
};

HelpState& help_state();
void help_reset();

// The program's help file: the program tag + ".HLP" in data path 7.
std::string program_help_file();
// The help hot keys (help for the current context or for the module): 0.
int help_viewer(int key);
// The topic's lines printed on the standard output, as the station shows
// them without a screen: 1, or 0 when the document or the topic could not
// be shown (said so).
int help_print(const std::string& file, const std::string& topic);
// Opens the document at the topic and browses it: 513 or 514 as the browse
// ended, 0 when the document or the topic could not be shown (said so).
int help_show(const std::string& file, const std::string& topic);

// The job's help document (data path 5, the job name + ".HLP"), which
// the help key opens at the question's topic ("12." for question 12, else
// "0.") while the interview asks a question.
std::string question_help_file();

// The question the help key shows while the owner lives, from the help
// document given (empty: the job's); the interview makes one for each
// question it asks at the screen, an overlay questionnaire's question with
// that questionnaire's own document.
class QuestionHelp {
 public:
  explicit QuestionHelp(int question, std::string document = {})
      : saved_(help_state().question), saved_document_(std::move(help_state().document)) {
    help_state().question = question;
    help_state().document = std::move(document);
  }
  ~QuestionHelp() {
    help_state().question = saved_;
    help_state().document = std::move(saved_document_);
  }
  QuestionHelp(const QuestionHelp&) = delete;
  QuestionHelp& operator=(const QuestionHelp&) = delete;

 private:
  int saved_;
  std::string saved_document_;
};

// The browse of a document from line: 513 (leave every level) or 514 (back).
int doc_browse(DocLine& line, DocFile& doc);
// The topic index: true when a title was chosen (line is its first line).
bool doc_index(DocLine& line, DocFile& doc);

}  // namespace zq
