// Entries by which a station that serves its own requests (the request
// queue running inside the same program) calls the server directly instead
// of through the request file. The server fills the service when it is part
// of the program; until then each entry reports that no local server is
// available and returns -1.
#pragma once

namespace zq {

struct ServerContext;  // the server's own state, defined by the server

struct LocalServerService {
  // Opens (and closes) the server's active jobs, as the server does at start.
  int (*open_jobs)(ServerContext& context, int mode) = nullptr;
  int (*close_jobs)(ServerContext& context, int mode) = nullptr;
  // Takes the client's entry of record 3 of the request file as the serving
  // station's current entry, serves the request and flushes the request
  // file, the sample file and the journal of the context.
  int (*request)(ServerContext& context, int client, int task) = nullptr;
};
LocalServerService& local_server();
void local_server_reset();

int LocalServerOpen(ServerContext& context);
int LocalServerClose(ServerContext& context);
int LocalServerRequest(ServerContext& context, int client, int task);

// Makes the home file-server connection the preferred one again; the job
// semaphore routines call it after working on another server.
void net_home();

}  // namespace zq
