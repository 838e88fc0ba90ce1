/*
 * Damages heap blocks on purpose and compares what the listing, verification, audit and dump print
 * about them. A block has its size in the 16-bit word just before its data and the same size again
 * just after it; the tests overwrite one of the two to make them disagree. Reports that return are
 * read through printed(), while errors that end the program run in a child process and are matched
 * on standard error.
 */
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/platform/trace.h"
#include "tests/support/heap_fixture.h"

namespace zq::test {
namespace {

using ::testing::HasSubstr;

char* alloc(int kind, uint32_t n) { return static_cast<char*>(heap_alloc(kind, n)); }
void put_word(char* at, uint16_t v) { le_put_u16(at, 0, v); }

TEST_F(Heaps, HeapListShowsEveryHeap) {
  alloc(kHeapFar, 4);
  alloc(kHeapSmall, 4);
  heap_list();
  const HeapSlot* h = heaps_state().heap;
  // The first block of a kind opens a heap for it. Sizes are in hexadecimal here: fde0 is the
  // 64992 and 0fa0 the 4000 that the audit prints in decimal.
  EXPECT_EQ(printed(), "\nHeap0,type=2,start=" + format_pointer(h[0].base) + ",size=fde0" +
                           "\nHeap1,type=3,start=" + format_pointer(h[1].base) + ",size=0fa0");
}

TEST_F(Heaps, VerifyReportsACorruptedTrailer) {
  rt_config().heap_checks = true;
  char* a = alloc(kHeapFar, 8);
  alloc(kHeapFar, 8);
  // Four bytes, so the terminating zero goes along and the report's data ends after abc.
  std::memcpy(a, "abc", 4);
  put_word(a + 8, 0x4141);  // a write past the block's end
  EXPECT_EQ(heap_verify(0), 0);
  EXPECT_EQ(printed(), "\nHeap[0], type=2\npointer corrupted at address=" + format_pointer(a) +
                           ", itemct=0\nsize=8, backSize=16705 data=abc");
  printed().clear();
  // With heap_checks on, an allocation by itself comes upon the damage left in the heap.
  alloc(kHeapFar, 8);
  EXPECT_THAT(printed(), HasSubstr("\nMEMORY ERROR 4"));
}

TEST_F(Heaps, VerifyReportsABlockRunningPastTheHeap) {
  char* a = alloc(kHeapSmall, 8);
  // Size word set to 32512 in a heap of 4000 bytes: the trailer would lie outside the heap, and
  // backSize is reported as -1.
  put_word(a - 2, 0x7F00);
  EXPECT_EQ(heap_verify(0), 0);
  EXPECT_THAT(printed(), HasSubstr("\nsize=32512, backSize=-1 data="));
}

TEST_F(Heaps, VerifyRefusesAHeapNumberNotInUse) {
  alloc(kHeapFar, 4);
  for (int j : {-1, 5, 300}) {
    printed().clear();
    EXPECT_EQ(heap_verify(j), 0);
    EXPECT_EQ(printed(), "Invalid Heap number " + std::to_string(j) + "\n");
  }
  EXPECT_EQ(heap_verify(0), 1);
}

unsigned long seven() { return 7; }
unsigned long three() { return 3; }

TEST_F(Heaps, TheAuditListsUnfreedBlocksAndGivesTheHeapsBack) {
  rt_config().heap_checks = true;
  heaps_state().bytes_scanned = seven;
  heaps_state().stack_retrieves = three;
  char* gone = alloc(kHeapFar, 4);
  // Lengths are listed as stored, not as requested: 9 bytes show as 12 and 5 as 8.
  std::strcpy(alloc(kHeapFar, 9), "leftover");
  std::strcpy(alloc(kHeapSmall, 5), "kept");
  free_(gone);
  const HeapSlot* h = heaps_state().heap;
  // The addresses are formatted before the audit, which gives the heaps back.
  std::string b0 = format_pointer(h[0].base), b1 = format_pointer(h[1].base);
  heap_check();
  EXPECT_EQ(printed(),
            "\nbytes_scanned = 7, stack_retrieves = 3"
            "\nchecking heap #0 - Type = 2, address = " + b0 + ", size =64992"
            "\nUnfreed data. Len=12,type=2,content=leftover"
            "\nchecking heap #1 - Type = 3, address = " + b1 + ", size =4000"
            "\nUnfreed data. Len=8,type=3,content=kept");
  EXPECT_EQ(heaps_in_use(), 0);
  EXPECT_EQ(heaps_state().count, 0);
}

TEST_F(Heaps, TheAuditWithoutHeapChecksListsOnlyTheBlocks) {
  std::strcpy(alloc(kHeapNear, 3), "ab");
  heap_check();
  EXPECT_EQ(printed(), "\nUnfreed data. Len=4,type=1,content=ab");
}

TEST_F(Heaps, TheAuditListsStandardAllocatorBlocks) {
  rt_config().msoft = true;
  char* n = alloc(kHeapNear, 6);
  char* f = alloc(kHeapFar, 8);
  std::strcpy(n, "near!");
  // All eight bytes are filled with no terminating zero, so the content printed has to stop by the
  // block's length.
  std::memcpy(f, "far!abcd", 8);
  heap_check();
  char addr[32];
  snprintf(addr, sizeof addr, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n)));
  EXPECT_THAT(printed(), HasSubstr(std::string("\nunfreed data, addr=") + addr + " content=\nnear!,len=8"));
  EXPECT_THAT(printed(), HasSubstr("\npointer=" + format_pointer(f) + ",j="));
  EXPECT_THAT(printed(), HasSubstr(",k=2\nunfreed far data, length=8\ncontent=far!abcd"));
}

int g_pipe = -1;
void to_pipe(std::string_view t) { (void)!write(g_pipe, t.data(), t.size()); }
int key_h() { return 'h'; }

// At a terminal the pause after an unfreed block reads a key; H shows the
// block in hexadecimal.
TEST_F(Heaps, TheAuditShowsABlockInHexOnKeyH) {
  int master = -1, slave = -1, fds[2];
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output becomes the terminal, which brings on the pause, while the text itself goes
    // through the hook into the pipe.
    dup2(slave, STDOUT_FILENO);
    close(fds[0]);
    g_pipe = fds[1];
    output_hooks().write = to_pipe;
    output_hooks().read_key = key_h;
    char* p = alloc(kHeapFar, 20);
    for (int i = 0; i < 20; ++i) p[i] = static_cast<char>('A' + i);
    heap_check();
    // Leaves at once, so the child neither runs on into the remaining tests nor flushes output
    // buffers inherited from the parent.
    _exit(0);
  }
  // The parent's copy of the write end has to go, or the read loop would never reach end of file.
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  close(master);
  close(slave);
  // Sixteen bytes to a row: A to P are 41 to 50, and the last four, Q to T, start the second row.
  EXPECT_EQ(out,
            "\nUnfreed data. Len=20,type=2,content=ABCDEFGHIJKLMNOPQRST"
            "\n41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 \n51 52 53 54 ");
}

TEST_F(Heaps, DumpVerifiesAndWithATraceLevelListsTheNearBlocks) {
  alloc(kHeapNear, 4);
  alloc(kHeapFar, 4);
  heap_dump();
  EXPECT_EQ(printed(), "");
  rt_config().trace_level = 1;
  heap_dump();
  EXPECT_EQ(printed(), "\ndata Used at " + format_pointer(heaps_state().heap[0].memory) + ", size=8000");
}

TEST_F(Heaps, NoNullAreaCanBeOverwritten) { EXPECT_EQ(null_area_check(), 0); }

// ---- What ends the program ----

void keep_heap_and(void (*last)(char* a)) {
  output_hooks().write = to_stderr;
  char* a = alloc(kHeapFar, 8);
  // The second block keeps the heap in use once the first is freed. Without it the heap is
  // released, and a second free ends in "Cant find" as in the "released heap" case, not in
  // "freeing freed data".
  alloc(kHeapFar, 8);
  last(a);
}

struct DeathCase {
  const char* name;
  void (*run)();
  const char* pattern;
};

const DeathCase kDeaths[] = {
    {"double free",
     [] { keep_heap_and([](char* a) { free_(a); free_(a); }); },
     "\n freeing freed data"},
    {"unknown address",
     [] {
       output_hooks().write = to_stderr;
       // A static variable has a valid address that lies in no heap.
       static int x;
       free_(&x);
     },
     "\nCant find free_\\(0x"},
    {"released heap",
     [] {
       output_hooks().write = to_stderr;
       char* a = alloc(kHeapFar, 8);
       free_(a);
       free_(a);
     },
     "Cant find free_"},
    {"inside a block", [] { keep_heap_and([](char* a) { free_(a + 2); }); }, "Cant find free_"},
    {"damaged neighbours",
     [] {
       rt_config().heap_checks = true;
       keep_heap_and([](char* a) {
         // The trailer now says 12 while the size word says 8; the error is followed by the heap
         // list and the verification report.
         put_word(a + 8, 12);
         free_(a);
       });
     },
     "\nMEMORY ERROR 8.*\nHeap0,type=2.*pointer corrupted"},
    {"size past the heap",
     [] {
       output_hooks().write = to_stderr;
       char* a = alloc(kHeapSmall, 8);
       // 0x7000 is 28672, far past the 4000 bytes of this heap, and is noticed without switching
       // heap_checks on.
       put_word(a - 2, 0x7000);
       free_(a);
     },
     "\nMEMORY ERROR 8"},
    {"resize of a free block",
     [] { keep_heap_and([](char* a) { free_(a); heap_realloc(kHeapFar, a, 20); }); },
     "\nMEMORY ERROR 9"},
    {"resize of a damaged block",
     [] {
       rt_config().heap_checks = true;
       keep_heap_and([](char* a) {
         put_word(a + 8, 4);
         heap_realloc(kHeapFar, a, 20);
       });
     },
     "\nMEMORY ERROR 10"},
    {"resize of an unknown address",
     [] {
       output_hooks().write = to_stderr;
       static int x;
       heap_realloc(kHeapFar, &x, 8);
     },
     "\nMEMORY ERROR 109"},
};

TEST_F(Heaps, DamageAndBadPointersEndTheProgram) {
  // In this style each death case runs in a freshly started copy of the test program, so damage
  // done by one case cannot reach the next.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const DeathCase& c : kDeaths)
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), c.pattern) << c.name;
}

}  // namespace
}  // namespace zq::test
