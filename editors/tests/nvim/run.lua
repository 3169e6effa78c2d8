-- The editor test: opens sample.cexpr in headless Neovim with minimal.lua, from this folder,
-- whose cexpr.json declares the variables; waits for the diagnostics the server publishes,
-- checks them, edits lines and sees them change, misspells a name and fixes it with the quick
-- fix vim.lsp.buf.code_action() applies, declares a name in a cexpr.json buffer left unsaved,
-- then asks for omni completion after a "%%" typed in insert mode. Exits 0 when every check holds, 1 otherwise, and never waits more than a few
-- seconds for anything.
--
-- SPDX-License-Identifier: MIT

local function check()
  local here = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2):match('(.*)/'), ':p')
  -- The server's workspace is the folder Neovim runs in: this one, with its cexpr.json.
  vim.cmd('cd ' .. vim.fn.fnameescape(here))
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

  -- A misspelt name: a warning with the declarations' code, and the quick fix, chosen from the
  -- list vim.ui.select would show, writes the declared name.
  vim.api.nvim_buf_set_lines(buf, 6, 6, false, { '%%LVF_sped%% %%GT%% 3' })
  wait_for('1:2-3 2 , 1:2-3 4 , 3:21-22 1 ERR_TYPE_MISMATCH, 4:14-14 1 ERR_UNEXPECTED_TOKEN, 5:20-20 1 ERR_UNEXPECTED_TOKEN, 6:0-12 2 unknown_variable')
  local message = vim.diagnostic.get(buf, { lnum = 6 })[1].message
  assert(message == 'LVF_sped is not a declared variable; did you mean LVF_speed?', message)
  local offered = {}
  vim.ui.select = function(items, _, on_choice)
    for _, item in ipairs(items) do
      table.insert(offered, item[2].title)
    end
    on_choice(items[1])
  end
  vim.api.nvim_win_set_cursor(0, { 7, 4 })
  vim.lsp.buf.code_action()
  local fixed = function() return vim.api.nvim_buf_get_lines(buf, 6, 7, false)[1] == '%%LVF_speed%% %%GT%% 3' end
  vim.wait(10000, fixed, 50)
  assert(fixed(), 'after the quick fix: ' .. vim.api.nvim_buf_get_lines(buf, 6, 7, false)[1] .. '; offered: ' .. vim.inspect(offered))
  assert(#offered == 1 and offered[1] == 'Replace with %%LVF_speed%%', vim.inspect(offered))
  local clean = '1:2-3 2 , 1:2-3 4 , 3:21-22 1 ERR_TYPE_MISMATCH, 4:14-14 1 ERR_UNEXPECTED_TOKEN, 5:20-20 1 ERR_UNEXPECTED_TOKEN'
  wait_for(clean)

  -- The declarations edited in a buffer, unsaved: the server reads the buffer, and the disk's
  -- file again once the buffer is gone.
  vim.api.nvim_buf_set_lines(buf, 7, 7, false, { '%%LVF_new%% %%GT%% 1' })
  local unknown = clean .. ', 7:0-11 2 unknown_variable'
  wait_for(unknown)
  vim.cmd('split ' .. vim.fn.fnameescape(here .. 'cexpr.json'))
  local json = vim.api.nvim_get_current_buf()
  vim.api.nvim_buf_set_lines(json, 2, 2, false, { '    "LVF_new": {},' })
  wait_for(clean)
  vim.cmd('bwipeout! ' .. json)
  wait_for(unknown)

  -- Omni completion, as the snippet sets it, after a "%%" typed at the end of a new line. The
  -- keys run once this script has returned, and the answer comes after them: a timer looks.
  assert(vim.bo[buf].omnifunc == 'v:lua.vim.lsp.omnifunc', 'omnifunc: ' .. vim.bo[buf].omnifunc)
  vim.api.nvim_buf_set_lines(buf, 6, 6, false, { '%%LVF_speed%% %%ADD%% ' })
  vim.api.nvim_win_set_cursor(0, { 7, 0 })
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('A%%<C-x><C-o>', true, false, true), 'n', false)
end

local function finish(ok, err)
  if ok then
    io.stdout:write('neovim: diagnostics, the quick fix and completion as expected\n')
    vim.cmd('qall!')
  else
    io.stderr:write('neovim: ' .. tostring(err) .. '\n')
    vim.cmd('cquit 1')
  end
end

-- The words omni completion offers, once it offers any.
local function check_completion()
  local words = {}
  for _, item in ipairs(vim.fn.complete_info({ 'items' }).items or {}) do
    words[item.word] = true
  end
  if next(words) == nil then
    return false
  end
  -- GVF_limit is declared, and no line uses it.
  for _, expected in ipairs({ 'GT%%', 'OBRA%%', 'LVF_', 'LVF_speed%%', 'GVF_limit%%' }) do
    assert(words[expected], 'completion lacks ' .. expected .. ': ' .. vim.inspect(vim.tbl_keys(words)))
  end
  return true
end

local ok, err = pcall(check)
if not ok then
  finish(false, err)
else
  local started = vim.loop.now()
  local timer = vim.loop.new_timer()
  timer:start(50, 50, vim.schedule_wrap(function()
    local done, result = pcall(check_completion)
    if not done or result or vim.loop.now() - started > 10000 then
      timer:stop()
      finish(done and result, done and 'no completion after %%' or result)
    end
  end))
end
