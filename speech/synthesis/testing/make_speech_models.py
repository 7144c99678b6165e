"""Writes the tiny speech models the text to speech tests run on ONNX Runtime.

echo.onnx takes the model's three inputs and answers the token ids times speed times 0.001,
followed by the style vector twenty times over (5120 values, of which the engine drops the last
5000); broken.onnx calls an operator no runtime knows, so no session can be made of it.

    python3 make_speech_models.py <folder>
"""
import os
import sys

import onnx
from onnx import TensorProto, helper


def echo_graph(extra_nodes):
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("style", TensorProto.FLOAT, [1, 256]),
        helper.make_tensor_value_info("speed", TensorProto.FLOAT, [1]),
    ]
    outputs = [
        helper.make_tensor_value_info("waveform", TensorProto.FLOAT, ["m"]),
        helper.make_tensor_value_info("duration", TensorProto.INT64, ["n"]),
    ]
    constants = [
        helper.make_tensor("flat", TensorProto.INT64, [1], [-1]),
        helper.make_tensor("scale", TensorProto.FLOAT, [1], [0.001]),
        helper.make_tensor("repeats", TensorProto.INT64, [1], [20]),
    ]
    nodes = [
        helper.make_node("Cast", ["input_ids"], ["ids_float"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["ids_float", "speed"], ["sped"]),
        helper.make_node("Reshape", ["sped", "flat"], ["sped_flat"]),
        helper.make_node("Mul", ["sped_flat", "scale"], ["scaled"]),
        helper.make_node("Reshape", ["style", "flat"], ["style_flat"]),
        helper.make_node("Tile", ["style_flat", "repeats"], ["padding"]),
        helper.make_node("Concat", ["scaled", "padding"], ["waveform"], axis=0),
        helper.make_node("Reshape", ["input_ids", "flat"], ["duration"]),
    ] + extra_nodes
    return helper.make_graph(nodes, "speech", inputs, outputs, constants)


def save(graph, path, extra_opsets=()):
    opsets = [helper.make_opsetid("", 13)] + list(extra_opsets)
    model = helper.make_model(graph, opset_imports=opsets, producer_name="rhv-tests")
    model.ir_version = 8
    onnx.save(model, path)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(echo_graph([]), os.path.join(folder, "echo.onnx"))
    broken = echo_graph([helper.make_node("NoSuchOperator", ["scaled"], ["unused"], domain="rhv.broken")])
    save(broken, os.path.join(folder, "broken.onnx"), [helper.make_opsetid("rhv.broken", 1)])


if __name__ == "__main__":
    main()
