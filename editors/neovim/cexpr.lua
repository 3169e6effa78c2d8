-- Neovim (0.7 or later): files named *.cexpr get the filetype cexpr, and every buffer of that
-- filetype is attached to one `cexpr lsp` server through Neovim's built-in client, with the
-- server's completion as the buffer's omni completion (CTRL-X CTRL-O in insert mode). The
-- server checks names against the cexpr.json of the folder Neovim started in, or the file
-- vim.g.cexpr_variables names (vim.g.cexpr_strict = true makes its findings errors); buffers of
-- a cexpr.json are attached too, so that the server reads them as they are edited. Put this
-- file in ~/.config/nvim/lua/ and `require('cexpr')` from init.lua, or paste it there. Set
-- vim.g.cexpr_command to the tool's path when `cexpr` is not on PATH.
--
-- SPDX-License-Identifier: MIT

vim.cmd([[autocmd BufRead,BufNewFile *.cexpr setfiletype cexpr]])

local client_id = nil

local function attach(buf)
  if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
    client_id = vim.lsp.start_client({
      name = 'cexpr',
      cmd = { vim.g.cexpr_command or 'cexpr', 'lsp' },
      root_dir = vim.fn.getcwd(),
      init_options = { variables = vim.g.cexpr_variables, strict = vim.g.cexpr_strict },
      on_attach = function(_, bufnr)
        if vim.bo[bufnr].filetype == 'cexpr' then
          vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
        end
      end,
    })
  end
  if client_id ~= nil then
    vim.lsp.buf_attach_client(buf, client_id)
  end
end

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'cexpr',
  callback = function(args) attach(args.buf) end,
})
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  pattern = 'cexpr.json',
  callback = function(args) attach(args.buf) end,
})
