-- Demo data read by the Sintegra file: the company's master data of
-- registers 10 and 11 and the software vendor of register 88 SF.
UPDATE korvo_fis.empresa SET cidade = 'São Paulo', diretor = 'Ana Paula Diretora', fax = '(11) 3333-4445',
       identificacao_empresa = 'Conjunto 101'
 WHERE codigo_empresa = 1;

UPDATE korvo.config_korvo SET sintegra_fornecedor_nome = 'Korvo Sistemas Ltda', sintegra_fornecedor_cnpj = '12345678000195',
       sintegra_fornecedor_cpf_tecnico = '98765432100', sintegra_fornecedor_fone = '1140041234',
       sintegra_fornecedor_email = 'suporte@korvo.com.br';
