/*
 * Constructs the robot's parts in member order and registers its windows. On destruction it begins
 * the GUI shutdown, then stops and joins every worker.
 */
#include "robot/robot.h"

#include "robot/windows.h"

#include <utility>

namespace chenglan {

Robot::Robot(int& argc, char** argv, Settings settings, FlowSet flows,
             MessageIdSource::Clock messageClock)
    : m_settings(std::move(settings)), m_flows(std::move(flows)), m_gui(argc, argv),
      m_messageIds(std::move(messageClock))
{
    RegisterWindows(*this);
}

Robot::~Robot()
{
    m_gui.BeginShutdown();
    m_workers.StopAllAndJoin();
}

bool Robot::StartLoginWorker()
{
    return m_workers.StartLoginWorker(
        [this](std::stop_token stop) { m_flows.startQrLogin(*this, stop); });
}

} // namespace chenglan
