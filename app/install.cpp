/*
 * Installs the subsystems one after another in a fixed sequence, shell first and export last, so
 * that each call can count on those before it having returned.
 */
#include "app/install.h"

#include "casedata/install.h"
#include "comms/install.h"
#include "export/install.h"
#include "interview/install.h"
#include "sample/install.h"
#include "shell/core/program.h"
#include "shell/users/install.h"
#include "shell/modules/install.h"
#include "spec/install.h"
#include "tab/install.h"

namespace zq {

void program_install() {
  shell_install();
  users_install();
  shell_modules_install();
  casedata_install();
  spec_install();
  sample_install();
  comms_install();
  interview_install();
  tab_install();
  export_install();
}

}  // namespace zq
