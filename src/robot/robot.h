#pragma once

#include "platform/gui/runtime.h"
#include "robot/core/session_state.h"
#include "robot/core/settings.h"
#include "robot/flows.h"
#include "robot/workers.h"
#include "text/message_ids.h"

namespace chenglan {

// The running program: GUI runtime with both windows, settings, the flows behind the windows,
// the session record, the source of message ids and the workers. Made once by ProgramStart and
// handed by reference to every handler and flow. Members go in reverse order: workers are stopped
// and joined before the session record and the windows are released.
class Robot
{
public:
    // Starts the runtime (and the application object unless one exists) and registers the
    // two windows; nothing is shown yet. The windows run the flows given; the message ids read
    // the clock given.
    Robot(int& argc, char** argv, Settings settings, FlowSet flows,
          MessageIdSource::Clock messageClock = &std::chrono::system_clock::now);
    ~Robot();
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    gui::Runtime& Gui() { return m_gui; }
    const Settings& Config() const { return m_settings; }
    const FlowSet& Flows() const { return m_flows; }
    SessionState& Session() { return m_session; }
    MessageIdSource& MessageIds() { return m_messageIds; }
    WorkerSet& Workers() { return m_workers; }

    // A new login worker running the login flow; retires the one before (any thread).
    bool StartLoginWorker();

private:
    Settings m_settings;
    FlowSet m_flows;
    gui::Runtime m_gui;
    SessionState m_session;
    MessageIdSource m_messageIds;
    WorkerSet m_workers;
};

} // namespace chenglan
