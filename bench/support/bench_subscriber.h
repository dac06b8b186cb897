// A QoS 1 subscriber on libmosquitto's own thread for the gateway benchmarks:
// it hands each message's payload to a callback (on that thread) and is
// subscribed once constructed. mosquitto_lib_init() must have run.
#pragma once

#include <mosquitto.h>

#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

namespace torix::bench {

class BenchSubscriber {
 public:
  using OnMessage = std::function<void(std::string_view payload)>;

  BenchSubscriber(int port, const char* filter, OnMessage onMessage)
      : onMessage_(std::move(onMessage)), mosq_(mosquitto_new(nullptr, true, this)) {
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      static_cast<BenchSubscriber*>(self)->onMessage_(
          std::string_view(static_cast<const char*>(m->payload), static_cast<size_t>(m->payloadlen)));
    });
    ok_ = mosquitto_connect(mosq_, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS &&
          mosquitto_subscribe(mosq_, nullptr, filter, 1) == MOSQ_ERR_SUCCESS &&
          mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
    // Long enough for the subscription to be in place before anything is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  BenchSubscriber(const BenchSubscriber&) = delete;
  BenchSubscriber& operator=(const BenchSubscriber&) = delete;
  ~BenchSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
  }

  bool ok() const { return ok_; }

 private:
  OnMessage onMessage_;
  mosquitto* mosq_;
  bool ok_ = false;
};

}  // namespace torix::bench
