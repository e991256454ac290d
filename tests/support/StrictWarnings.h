#pragma once

// Makes any warning that a test did not announce with QTest::ignoreMessage fail it.
// Call from init().
void failOnUnexpectedWarnings();

// The traceability sender's warnings that the service went away and came back: tolerated where
// the station's sender meets the test plant's unreachable service without the test looking at it.
void tolerateServiceOutages(bool tolerate);
