-- Demo company and configuration.
INSERT INTO korvo.config_korvo (ativa_log_auditoria, validar_inscricao_estadual, ativa_v2_efd_icms_ipi)
VALUES (0, 1, 0);

INSERT INTO korvo_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cgc, tipo_pessoa,
                               inscricao_estadual, inscricao_municipal, uf, codigo_municipio,
                               endereco, numero, bairro, cep, fone, email)
VALUES (1, 'Comercial Exemplo de Alimentos Ltda', 'Exemplo Alimentos', '11222333000181', 'J',
        '110042490114', '123456', 'SP', 3550308,
        'Avenida Paulista', '1000', 'Bela Vista', '01310100', '1133334444', 'fiscal@exemplo.com.br');
