// What the drawing code needs of the layers above it: the guard that starts the job and the
// page at the first drawing call (render/document/job_lifecycle.cpp), and the page transform,
// sent or recorded in a stored page (render/page/page_boundary.cpp).
#pragma once

#include <windows.h>

struct Pdev;
struct Matrix2x3;

// 0: draw; -1: refuse. Every drawing operation calls it before it writes anything.
int Rdr_EnsurePageStarted(Pdev* pdev);
// Sends the page transform, or records it in the page being stored; only while a physical page
// of a begun job is open.
int Rdr_SetPageCtm(Pdev* pdev, const Matrix2x3& matrix);
