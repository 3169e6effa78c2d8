-- The editor test: opens sample.cexpr in headless Neovim with minimal.lua, waits for the
-- diagnostics the server publishes, checks them, edits lines and sees them change. Exits 0 when
-- every check holds, 1 otherwise, and never waits more than a few seconds for anything.
--
-- SPDX-License-Identifier: MIT

local function check()
  local here = debug.getinfo(1, 'S').source:sub(2):match('(.*)/')
  vim.cmd('edit ' .. vim.fn.fnameescape(here .. '/sample.cexpr'))
  local buf = vim.api.nvim_get_current_buf()
  assert(vim.bo[buf].filetype == 'cexpr', 'filetype: ' .. vim.bo[buf].filetype)

  local function diagnostics()
    local found = {}
    for _, d in ipairs(vim.diagnostic.get(buf)) do
      table.insert(found, string.format('%d:%d-%d %s %s', d.lnum, d.col, d.end_col, d.severity, d.code or ''))
    end
    table.sort(found)
    return table.concat(found, ', ')
  end
  local function wait_for(expected)
    vim.wait(10000, function() return diagnostics() == expected end, 50)
    assert(diagnostics() == expected, 'diagnostics: got "' .. diagnostics() .. '", expected "' .. expected .. '"')
  end

  -- Columns are bytes in Neovim: the two-byte character of line 3 counts twice here.
  wait_for('1:31-31 1 ERR_CBRA_EXPECTED, 2:21-22 1 ERR_TYPE_MISMATCH, 3:14-14 1 ERR_UNEXPECTED_TOKEN')
  local messages = {}
  for _, d in ipairs(vim.diagnostic.get(buf, { lnum = 1 })) do
    table.insert(messages, d.source .. ': ' .. d.message)
  end
  assert(messages[1] == 'cexpr: a closing bracket %%CBRA%% was expected before the end of the text', messages[1])

  -- Close the bracket of line 1, and break the last line.
  vim.api.nvim_buf_set_text(buf, 1, 31, 1, 31, { ' %%CBRA%%' })
  vim.api.nvim_buf_set_lines(buf, 4, 5, false, { '%%LVF_speed%% %%GT%%' })
  wait_for('2:21-22 1 ERR_TYPE_MISMATCH, 3:14-14 1 ERR_UNEXPECTED_TOKEN, 4:20-20 1 ERR_UNEXPECTED_TOKEN')

  -- A new line in the middle shifts the ones below it.
  vim.api.nvim_buf_set_lines(buf, 1, 1, false, { '1 2' })
  wait_for('1:2-3 2 , 1:2-3 4 , 3:21-22 1 ERR_TYPE_MISMATCH, 4:14-14 1 ERR_UNEXPECTED_TOKEN, 5:20-20 1 ERR_UNEXPECTED_TOKEN')
end

local ok, err = pcall(check)
if ok then
  io.stdout:write('neovim: diagnostics as expected\n')
  vim.cmd('qall!')
else
  io.stderr:write('neovim: ' .. tostring(err) .. '\n')
  vim.cmd('cquit 1')
end
