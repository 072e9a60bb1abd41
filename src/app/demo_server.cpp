/*
 * Registers the demo site's routes before listening, then prints the address and the export line
 * for HALVIK_UPDATER_SERVER.
 */
#include "app/demo_server.h"

#include <cstdio>

#include "firmware/firmware_server.h"
#include "sim/demo_firmware_site.h"
#include "sim/loopback_http_server.h"

bool startDemoServer(LoopbackHttpServer& server, quint16 port) {
    serveDemoFirmwareSite(server, buildDemoFirmwareSite());
    if (!server.listen(port)) {
        std::fprintf(stderr, "halvik-updater-cli: cannot listen on 127.0.0.1:%u\n", port);
        return false;
    }
    // server.port() is printed rather than `port`, so with port 0 the line shows the port actually
    // bound; stdout is flushed so the lines appear at once through a pipe.
    std::printf("Demo firmware server on http://127.0.0.1:%u%s\n", server.port(), kDemoSitePath);
    std::printf("Point the updater at it with:\n  export %s=http://127.0.0.1:%u\n",
                kServerOverrideVariable, server.port());
    std::printf("Ctrl-C stops it.\n");
    std::fflush(stdout);
    return true;
}
