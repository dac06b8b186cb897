/*
 * Translates between the gateway's own message structs and the generated protobuf-c structs.
 * Encoding builds a tree that only borrows strings and arrays from the message, sizes it and packs
 * it into a byte array. Decoding unpacks into a tree that protobuf-c allocates, copies everything
 * out and frees it. The variant's alternative and the metric's type together pick the field a
 * value travels in.
 */
#include "gateway/sparkplug_codec.h"

#include <memory>

#include "sparkplug_payload.pb-c.h"

namespace torix::gateway {
namespace {

using Payload = Torix__Sparkplug__Payload;
using Metric = Torix__Sparkplug__Payload__Metric;

// Fills `out` from `in`; the strings stay owned by `in`.
void Fill(const SparkplugMetric& in, bool withNames, Metric* out) {
  // Init clears the has_ flags and sets the descriptor that packing relies on, so it has to come
  // before any field is set.
  torix__sparkplug__payload__metric__init(out);
  // Alias 0 means no alias. The cast only satisfies the generated struct's char*; packing reads
  // the string.
  if (withNames || in.alias == 0) out->name = const_cast<char*>(in.name.c_str());
  if (in.alias != 0) {
    out->has_alias = true;
    out->alias = in.alias;
  }
  if (in.timestampMs != 0) {
    out->has_timestamp = true;
    out->timestamp = in.timestampMs;
  }
  out->has_datatype = true;
  out->datatype = static_cast<uint32_t>(in.type);
  if (in.historical) {
    out->has_is_historical = true;
    out->is_historical = true;
  }
  // The alternative held picks the branch, and the type only picks the width: an int64_t goes to
  // the 32-bit field for Int32 and to the 64-bit one for any other type.
  if (const auto* i = std::get_if<int64_t>(&in.value)) {
    // Signed 32-bit values travel as their two's complement in the unsigned field.
    if (in.type == SparkplugType::Int32) {
      out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_INT_VALUE;
      // For example, -1 is sent as 4294967295.
      out->int_value = static_cast<uint32_t>(static_cast<int32_t>(*i));
    } else {
      out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_LONG_VALUE;
      out->long_value = static_cast<uint64_t>(*i);
    }
  } else if (const auto* u = std::get_if<uint64_t>(&in.value)) {
    if (in.type == SparkplugType::UInt32) {
      out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_INT_VALUE;
      out->int_value = static_cast<uint32_t>(*u);
    } else {
      out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_LONG_VALUE;
      out->long_value = *u;
    }
  } else if (const auto* d = std::get_if<double>(&in.value)) {
    out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_DOUBLE_VALUE;
    out->double_value = *d;
  } else if (const auto* b = std::get_if<bool>(&in.value)) {
    out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_BOOLEAN_VALUE;
    out->boolean_value = *b;
  } else if (const auto* s = std::get_if<std::string>(&in.value)) {
    out->value_case = TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_STRING_VALUE;
    out->string_value = const_cast<char*>(s->c_str());
  } else {
    // With no value held, value_case stays unset from init and only the null flag is sent.
    out->has_is_null = true;
    out->is_null = true;
  }
}

}  // namespace

QByteArray EncodeSparkplug(const SparkplugMessage& message, bool withNames) {
  // Sized once and never grown, since the pointers below refer to its elements.
  std::vector<Metric> metrics(message.metrics.size());
  std::vector<Metric*> pointers;
  for (size_t i = 0; i < metrics.size(); ++i) {
    Fill(message.metrics[i], withNames, &metrics[i]);
    pointers.push_back(&metrics[i]);
  }
  Payload payload;
  torix__sparkplug__payload__init(&payload);
  payload.has_timestamp = true;
  payload.timestamp = message.timestampMs;
  payload.n_metrics = pointers.size();
  payload.metrics = pointers.data();
  if (message.seq) {
    // A seq of 0 is still sent, which keeps it distinct from no seq.
    payload.has_seq = true;
    payload.seq = *message.seq;
  }
  // Pack does no bounds check, so the buffer must have exactly this size; it fills every byte,
  // hence no initialisation.
  QByteArray bytes(static_cast<qsizetype>(torix__sparkplug__payload__get_packed_size(&payload)),
                   Qt::Uninitialized);
  torix__sparkplug__payload__pack(&payload, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

std::optional<SparkplugMessage> DecodeSparkplug(const QByteArray& bytes) {
  // The null allocator means protobuf-c's default one, and freeing has to name the same.
  const std::unique_ptr<Payload, void (*)(Payload*)> payload(
      torix__sparkplug__payload__unpack(nullptr, static_cast<size_t>(bytes.size()),
                                        reinterpret_cast<const uint8_t*>(bytes.constData())),
      [](Payload* p) {
        if (p != nullptr) torix__sparkplug__payload__free_unpacked(p, nullptr);
      });
  if (!payload) return std::nullopt;
  SparkplugMessage out;
  out.timestampMs = payload->has_timestamp ? payload->timestamp : 0;
  if (payload->has_seq) out.seq = payload->seq;
  for (size_t i = 0; i < payload->n_metrics; ++i) {
    const Metric* m = payload->metrics[i];
    SparkplugMetric metric;
    if (m->name != nullptr) metric.name = m->name;
    metric.alias = m->has_alias ? m->alias : 0;
    // The number is not checked against the enum: an unlisted one is kept as it is, and a missing
    // one becomes 0.
    metric.type = static_cast<SparkplugType>(m->has_datatype ? m->datatype : 0);
    metric.timestampMs = m->has_timestamp ? m->timestamp : 0;
    metric.historical = m->has_is_historical && m->is_historical;
    switch (m->value_case) {
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_INT_VALUE:
        // Integers come out unsigned whatever the type: an Int32 sent as -1 reads 4294967295 here,
        // with its type still Int32.
        metric.value = static_cast<uint64_t>(m->int_value);
        break;
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_LONG_VALUE:
        metric.value = m->long_value;
        break;
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_FLOAT_VALUE:
        metric.value = static_cast<double>(m->float_value);
        break;
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_DOUBLE_VALUE:
        metric.value = m->double_value;
        break;
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_BOOLEAN_VALUE:
        metric.value = static_cast<bool>(m->boolean_value);
        break;
      case TORIX__SPARKPLUG__PAYLOAD__METRIC__VALUE_STRING_VALUE:
        metric.value = std::string(m->string_value != nullptr ? m->string_value : "");
        break;
      // Null metrics without a value and value kinds not listed above stay monostate.
      default:
        break;
    }
    out.metrics.push_back(std::move(metric));
  }
  return out;
}

}  // namespace torix::gateway
