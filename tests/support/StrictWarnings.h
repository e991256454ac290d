#pragma once

// Makes any warning that a test did not announce with QTest::ignoreMessage fail it.
// Call from init().
void failOnUnexpectedWarnings();
