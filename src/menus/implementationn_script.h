// The main menu's start-up companion that refreshes the stored earnings account from the server.
#pragma once

#include "earnings/recieve_data_api.h"
#include "platform/core/component.h"

namespace velmora {

class ImplementationnScript : public Component {
  public:
    Ref<Apis::RecieveDataAPI> reciveDataScrpit;

    // With a network, signs the bound account in; an unbound device and an offline start send
    // nothing and change nothing.
    void Start() override;
};

}  // namespace velmora
