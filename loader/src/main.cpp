#include "ofMain.h"

#include "CrashReporter.h"
#include "ofApp.h"

int main() {
    // Lives until the process ends, so that a crash at any point is reported.
    CrashReporter* reporter = new CrashReporter("brennex-orvellum-logo-loader", "Brennex - LogoLoader", "1.0");
    reporter->setQuietMode(false);
    reporter->setSuppressReplies(true);

    ofSetupOpenGL(1024, 768, OF_WINDOW);
    // The kit owns the application object from here and deletes it at process exit.
    ofRunApp(new ofApp());
    return 0;
}
