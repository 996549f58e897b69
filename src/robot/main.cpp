/*
 * Starts the program with the real network flows wired in.
 */
#include "robot/network_flows.h"
#include "robot/program.h"

int main(int argc, char** argv)
{
    return chenglan::ProgramStart(argc, argv, chenglan::NetworkFlows());
}
