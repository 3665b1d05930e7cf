-- DumpTable(t) and its helpers, which every script state gets (run under the name "DumpTable").
function _Internal_DumpEntry(key, value, indent)
  local text = string.rep(" ", indent) .. tostring(key) .. " -> "
  if type(value) == "table" then
    return text .. "{\n" .. _Internal_DumpTable(value, indent + 2) .. string.rep(" ", indent) .. "}\n"
  end
  return text .. tostring(value) .. "\n"
end

function _Internal_DumpTable(t, indent)
  indent = indent or 0
  if indent > 10 then
    return string.rep(" ", indent) .. "...\n"
  end
  local text = ""
  table.foreach(t, function(k, v) text = text .. _Internal_DumpEntry(k, v, indent) end)
  return text
end

function DumpTable(t)
  DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 2))
  _accumulated_table_data = ""
end
