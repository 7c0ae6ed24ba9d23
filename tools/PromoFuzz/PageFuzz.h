#pragma once

// promofuzz page [seconds=60] [seed]: the mutation fuzz run of the promotional panel's page.
// Runs its own application object on the offscreen platform under a temporary home.
int pageFuzz(int argc, char** argv);
