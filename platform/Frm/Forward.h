#pragma once
// Forward declarations of the Frm framework.

class ZELFrmLayout;
class ZELFrmProcessState;
class ZELFrmWindow;
